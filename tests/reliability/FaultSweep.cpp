// The fault sweep: every platform call of every scenario broken in turn.
//
// For each scenario a clean run counts its platform calls K. Then, for every
// k from 1 to K and in a fresh world each time, the k-th call
//   - fails once (a failure result, out values left null),
//   - fails, and so does every call after it,
//   - succeeds without handing anything out,
//   - fails but still hands out its object, which the caller then owns,
//   - raises, which must reach the caller: the library catches nothing.
// Every run must leave a clean audit (nothing kept, nothing released twice,
// nothing left allocated) and return a result the member can give.
//
//   qorksrx_fault_sweep [--only SUBSTRING] [--part K/N] [--summary FILE]
// --part K/N sweeps the K-th of N interleaved parts of the scenarios, so that
// a slow runner can take the parts side by side.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Scenarios.h"

using qorksrx_reliability::Fault;
using qorksrx_reliability::Outcome;
using qorksrx_reliability::Scenario;
using qorsim::FaultKind;

namespace {

// A failure that no world answers by itself.
constexpr HRESULT kInjected = static_cast<HRESULT>(0x8004FA17u);

struct Variant {
  const char* name;
  FaultKind kind;
  HRESULT hr;
  bool andAfter;
};

const Variant kVariants[] = {
    {"fails once", FaultKind::Fail, kInjected, false},
    {"fails from then on", FaultKind::Fail, kInjected, true},
    {"succeeds without an object", FaultKind::SucceedEmpty, S_OK, false},
    {"fails with its object", FaultKind::FailWithObject, kInjected, false},
    {"raises", FaultKind::Throw, kInjected, false},
};

std::string Hex(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

class Sweep {
 public:
  void Scenario(const qorksrx_reliability::Scenario& s) {
    const Outcome clean = qorksrx_reliability::Run(s, nullptr, true);
    std::vector<std::string> problems = clean.audit;
    if (clean.threw) problems.push_back("raised without any fault");
    if (!qorksrx_reliability::CanReturn(s, clean.hr, kInjected)) {
      problems.push_back("returned " + Hex(clean.hr));
    }
    if (!clean.reached) problems.push_back("did not reach what it is built for");
    if (clean.journal.size() != static_cast<std::size_t>(clean.calls)) {
      problems.push_back("the journal does not hold every call counted");
    }
    if (!problems.empty()) {
      Report(s, "clean run", 0, "", problems);
      return;
    }
    m_sites += clean.calls;

    for (long k = 1; k <= clean.calls; ++k) {
      const std::string site = clean.journal[static_cast<std::size_t>(k - 1)];
      for (const Variant& v : kVariants) {
        const Fault fault{k, v.kind, v.hr, v.andAfter};
        const Outcome o = qorksrx_reliability::Run(s, &fault, false);
        ++m_runs;
        problems = o.audit;
        if (v.kind == FaultKind::Throw) {
          if (!o.threw) problems.push_back("the raised fault did not reach the caller");
        } else if (o.threw) {
          problems.push_back("raised without being asked to");
        } else if (!qorksrx_reliability::CanReturn(s, o.hr, kInjected)) {
          problems.push_back("returned " + Hex(o.hr));
        }
        if (!problems.empty()) Report(s, v.name, k, site, problems);
      }
    }
  }

  int Finish(const char* summaryFile) const {
    char line[160];
    std::snprintf(line, sizeof line, "fault sweep: %ld runs, %ld call sites, %ld failures", m_runs,
                  m_sites, m_failures);
    std::printf("%s\n", line);
    // C's stdio, not a file stream: the sweep also runs where the C++ library
    // has no compiled part (the build for the host compiler's ABI).
    if (summaryFile) {
      if (FILE* out = std::fopen(summaryFile, "w")) {
        std::fprintf(out, "%s\n", line);
        std::fclose(out);
      }
    }
    return m_failures == 0 ? 0 : 1;
  }

 private:
  void Report(const qorksrx_reliability::Scenario& s, const char* variant, long k,
              const std::string& site, const std::vector<std::string>& problems) {
    ++m_failures;
    if (m_failures > 40) return;  // the count says the rest
    std::printf("FAIL %s (%s): call %ld %s%s\n", s.name.c_str(), s.member.c_str(), k, variant,
                site.empty() ? "" : (", " + site).c_str());
    for (const std::string& p : problems) std::printf("  %s\n", p.c_str());
  }

  long m_runs = 0;
  long m_sites = 0;
  long m_failures = 0;
};

// The scenarios of the part-th of `parts` parts. A sweep costs about as many
// runs as its clean run makes calls, so the parts are balanced by those: the
// costliest scenario first, each to the part with the fewest calls so far.
std::vector<const Scenario*> PartOf(const std::vector<const Scenario*>& all, int part, int parts) {
  if (parts == 1) return all;
  std::vector<std::pair<long, std::size_t>> costs;
  for (std::size_t i = 0; i < all.size(); ++i) {
    costs.emplace_back(qorksrx_reliability::Run(*all[i], nullptr, true).calls, i);
  }
  std::stable_sort(costs.begin(), costs.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<long> load(static_cast<std::size_t>(parts), 0);
  std::vector<bool> mine(all.size(), false);
  for (const auto& [calls, i] : costs) {
    const auto least = std::min_element(load.begin(), load.end());
    *least += calls;
    mine[i] = least - load.begin() == part - 1;
  }
  std::vector<const Scenario*> out;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (mine[i]) out.push_back(all[i]);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const char* only = nullptr;
  const char* summaryFile = nullptr;
  int part = 1;
  int parts = 1;
  bool usage = argc % 2 == 0;
  for (int i = 1; !usage && i + 1 < argc; i += 2) {
    char end = 0;
    if (std::strcmp(argv[i], "--only") == 0) {
      only = argv[i + 1];
    } else if (std::strcmp(argv[i], "--summary") == 0) {
      summaryFile = argv[i + 1];
    } else if (std::strcmp(argv[i], "--part") == 0) {
      usage = std::sscanf(argv[i + 1], "%d/%d%c", &part, &parts, &end) != 2 || parts < 1 ||
              part < 1 || part > parts;
    } else {
      usage = true;
    }
  }
  if (usage) {
    std::fprintf(stderr,
                 "usage: qorksrx_fault_sweep [--only SUBSTRING] [--part K/N] [--summary FILE]\n");
    return 2;
  }
  std::vector<const Scenario*> chosen;
  for (const Scenario& s : qorksrx_reliability::Scenarios()) {
    if (!only || s.name.find(only) != std::string::npos) chosen.push_back(&s);
  }
  Sweep sweep;
  for (const Scenario* s : PartOf(chosen, part, parts)) sweep.Scenario(*s);
  return sweep.Finish(summaryFile);
}
