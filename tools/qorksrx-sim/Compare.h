// Two builds of the library on one scenario: the steps run once against the
// linked library and once against another build (Baseline.h), each in a
// world of its own, and the two outcomes compared step by step. The
// differences are data; text and JSON are made of them at the edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "JsonText.h"
#include "Members.h"
#include "Runner.h"

namespace qorksrx {
namespace sim {

// What a step returned (or raised).
struct StepResult {
  bool exception = false;
  std::string exceptionText;
  std::int32_t result = 0;
  bool operator==(const StepResult& o) const {
    return exception == o.exception && exceptionText == o.exceptionText &&
           (exception || result == o.result);
  }
};

// The first entry at which a list of one build differs from the other's:
// its 0-based position, and each build's entry there (none: its list ended
// before it).
template <class T>
struct Divergence {
  std::size_t index = 0;
  std::optional<T> linked;
  std::optional<T> baseline;
};

struct SetDifference {
  std::string id;
  std::string editor;  // empty when none
  bool highlight = false;
  // Of its receptions, when they differ.
  std::optional<Divergence<ReceivedExpect>> reception;
  // Empty and DispatchChange calls, when their numbers differ.
  std::optional<std::pair<int, int>> emptied;
  std::optional<std::pair<int, int>> dispatched;
};

struct StepDifference {
  std::size_t step = 0;                                     // 0-based
  std::optional<std::pair<StepResult, StepResult>> result;  // linked, baseline
  std::vector<SetDifference> sets;
  // The objects whose content highlight or X manager calls differ.
  std::vector<std::string> contentCalls;
  std::vector<std::string> xManagerCalls;
  // Platform calls in order, AddRef and Release apart.
  std::optional<Divergence<TraceCall>> call;
  std::optional<Divergence<TraceCall>> reference;
  // Problems the host's audit found after the step.
  std::optional<Divergence<std::string>> audit;
};

struct BuildComparison {
  std::size_t steps = 0;
  std::vector<StepDifference> differing;  // the steps that differ, in order
  bool auditClean = true;                 // both runs
  bool Same() const { return differing.empty(); }
};

// Runs the scenario against the linked library and against `baseline`, each
// in a fresh world with the trace and the reference journal on, and compares
// the runs. `hooks` as RunScenario takes them (its trace, journal and
// members are the comparison's own).
BuildComparison CompareBuilds(const Scenario& scenario, const LibraryMembers& baseline,
                              const RunOptions& hooks = RunOptions());

// One scenario's comparison as text: each differing step with its
// differences, then "SAME FILE: n step(s)" or "DIFFERENT FILE: k of n
// step(s) differ".
void PrintComparisonText(std::ostream& out, const std::string& file, const Scenario& scenario,
                         const BuildComparison& c);
Json ComparisonJson(const std::string& file, const Scenario& scenario, const BuildComparison& c);

}  // namespace sim
}  // namespace qorksrx
