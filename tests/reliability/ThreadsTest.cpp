// Eight threads at once, each driving worlds of its own through every
// scenario, clean and with faults. Built with ThreadSanitizer by the tsan
// preset; in every other build it checks the same under its own sanitizers.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Scenarios.h"

using qorksrx_reliability::Fault;
using qorksrx_reliability::Outcome;
using qorksrx_reliability::Scenario;

namespace {

// What a run shows of itself: its result, whether a fault reached the
// caller, its calls in order, and its audit.
std::string Fingerprint(const Outcome& o) {
  std::string text = std::to_string(o.hr) + (o.threw ? " raised" : "") + "\n";
  for (const std::string& call : o.journal) text += call + "\n";
  for (const std::string& line : o.audit) text += "audit: " + line + "\n";
  return text;
}

TEST(ThreadsTest, EightThreadsDriveWorldsOfTheirOwnAndSeeWhatOneThreadSees) {
  const std::vector<Scenario>& scenarios = qorksrx_reliability::Scenarios();
  // What each scenario does on this thread alone, clean and with a fault on
  // its middle call.
  std::vector<std::string> clean, faulted;
  std::vector<long> middle;
  for (const Scenario& s : scenarios) {
    const Outcome o = qorksrx_reliability::Run(s, nullptr, true);
    ASSERT_TRUE(o.audit.empty()) << s.name;
    clean.push_back(Fingerprint(o));
    middle.push_back(1 + o.calls / 2);
    const Fault fault{middle.back(), qorsim::FaultKind::Fail, E_FAIL, false};
    faulted.push_back(Fingerprint(qorksrx_reliability::Run(s, &fault, true)));
  }

  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  std::vector<std::vector<std::string>> mismatches(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Each thread starts at another scenario, so that different members
        // run at the same moment.
        for (std::size_t n = 0; n < scenarios.size(); ++n) {
          const std::size_t i = (n + static_cast<std::size_t>(t) * 5) % scenarios.size();
          const Fault fault{middle[i], qorsim::FaultKind::Fail, E_FAIL, false};
          const bool withFault = (round + t) % 2 == 1;
          const Outcome o =
              qorksrx_reliability::Run(scenarios[i], withFault ? &fault : nullptr, true);
          if (Fingerprint(o) != (withFault ? faulted[i] : clean[i])) {
            mismatches[static_cast<std::size_t>(t)].push_back(scenarios[i].name +
                                                              (withFault ? " with a fault" : ""));
          }
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(mismatches[static_cast<std::size_t>(t)].empty())
        << "thread " << t << " saw another run than one thread alone, first in "
        << mismatches[static_cast<std::size_t>(t)].front();
  }
}

}  // namespace
