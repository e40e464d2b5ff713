// Fuzz target of the scenario reader: any bytes give either a message (with
// its place in the file, lower case, no final period) or a valid scenario.
// A small valid scenario is also run, and the host's audit must stay clean.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Runner.h"
#include "ScenarioReader.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& detail) {
  std::fprintf(stderr, "scenario fuzz: %s\n  %s\n", what.c_str(), detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qorksrx::sim::Scenario scenario;
  qorksrx::sim::ReadError error;
  if (!qorksrx::sim::ReadScenario(text, scenario, error)) {
    const std::string line = qorksrx::sim::FormatError("p", "f", error);
    if (error.message.empty()) Fail("an error without a message", line);
    if (std::isupper(static_cast<unsigned char>(error.message[0])) || error.message.back() == '.') {
      Fail("a message not in lower case or with a final period", line);
    }
    // Every problem of a file has a place in it.
    if (error.position.line < 1 || error.position.column < 1) Fail("an error without place", line);
    return 0;
  }
  // Run what is small enough to run quickly.
  std::size_t work = scenario.objects.size();
  for (const qorksrx::sim::StepSpec& s : scenario.steps)
    work += 8 + s.paths.size() + s.objects.size();
  if (work > 400) return 0;
  const qorksrx::sim::RunOutcome run = qorksrx::sim::RunScenario(scenario, {});
  if (!run.AuditClean()) {
    for (const auto& step : run.steps) {
      for (const std::string& line : step.audit) Fail("the host's audit is not clean", line);
    }
  }
  qorksrx::sim::Compare(scenario, run);
  return 0;
}
