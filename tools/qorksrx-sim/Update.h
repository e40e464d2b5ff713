// `test --update`: each step's expectation rewritten to what the step gave.
// The scenario file is the tester's: only the `expect` values of the steps
// whose expectations differ from their run are replaced (or an `expect`
// inserted into a step that has none); every other byte stays as written.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "JsonText.h"
#include "Runner.h"
#include "Scenario.h"

namespace qorksrx {
namespace sim {

// One difference between a step's expectation and what the step gave.
struct ExpectChange {
  enum Kind { Added, Removed, Changed };
  Kind kind = Added;
  // The part or entry concerned: /steps/0/expect/result,
  // /steps/0/expect/sets/E.cso, /steps/0/expect/xManagerCalls/Sheet.
  std::string pointer;
  std::string was, now;  // what it said and what the step gave, briefly
};

struct StepUpdate {
  bool leftAlone = false;  // "update": false
  // What the step gave, as an expectation: its result, and each part that
  // the world can compare or that the old expectation gave.
  Expect gave;
  std::vector<ExpectChange> changes;  // none: the expectation says what the step gave
};

struct UpdatePlan {
  std::vector<StepUpdate> steps;  // one per step of the scenario
  std::size_t Changed() const;
  std::size_t LeftAlone() const;
};

// What each step gave, against what it expects.
UpdatePlan PlanUpdate(const Scenario& scenario, const RunOutcome& run);

// `text`, the scenario's file as read (with the places recorded as it was
// read), with the `expect` of each changed step of `plan` replaced by what
// the step gave, laid out as the file is (its line ends, its indentation);
// false with `problem` filled when the text is not the one read.
bool SpliceExpectations(std::string_view text, const Scenario& scenario, const Places& places,
                        const UpdatePlan& plan, std::string& out, std::string& problem);

// Replaces the file's contents with `text` all at once: written to a new
// file beside it with its permissions, which is then renamed over it (a
// link is followed: the file it names is replaced). On failure the file is
// as it was, the new one removed, and `reason` says why.
bool ReplaceFile(const std::string& file, std::string_view text, std::string& reason);

// A file as `test --update` takes it: read, its scenario checked.
struct UpdateInput {
  std::string file;   // as messages name it
  std::string path;   // where it is written
  std::string* text;  // as read
  Scenario* scenario;
  const Places* places;
};

// Runs each scenario, prints what changed in each step and, unless
// `dryRun`, writes each changed file. Nothing is written unless every file
// could be updated. The exit status: 0 when each updated file passes
// `test`, 1 when one would not (a step left alone that fails, a fault that
// never acted), 3 when the host's audit found a problem in a run (the
// expectations are written all the same), 2 when a file's new text could
// not be made (no file is written) or a file could not be written (it and
// those after it stay as they were).
int UpdateFiles(const std::vector<UpdateInput>& inputs, const RunOptions& options, bool dryRun,
                std::ostream& out, std::ostream& err, std::string& doing);

}  // namespace sim
}  // namespace qorksrx
