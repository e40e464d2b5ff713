// The results of `test` as JUnit XML, the form CI servers read: a test
// suite per scenario file, a test case per step.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Runner.h"
#include "Scenario.h"

namespace qorksrx {
namespace sim {

// One test case. Its texts are kept as they are and escaped when written.
struct JunitCase {
  std::string name;
  std::chrono::nanoseconds duration{0};
  // Each line the command prints for it: the mismatches (failures), the
  // audit problems or the reason a file was refused (errors).
  std::vector<std::string> failures;
  std::vector<std::string> errors;
  // What the first of each is: "expectation", "fault never acted" or "no
  // expectations"; "audit" or "bad input".
  std::string failureType, errorType;
  std::optional<std::string> skipped;  // why, for a case without failures or errors
};

struct JunitSuite {
  std::string name;  // the file as the command names it
  std::string description;
  std::vector<JunitCase> cases;
};

// The name of the test case that holds what belongs to no step: the idle
// faults of the scenario's own `faults`, and a scenario in which nothing is
// checked.
extern const char kJunitScenarioCase[];
// The name of the one test case of a file that is bad input.
extern const char kJunitReadCase[];

// `place(pointer)` is where the command's messages say a value of the file
// is ("qorksrx-sim:FILE:LINE:COLUMN: POINTER").
using JunitPlace = std::function<std::string(const std::string& pointer)>;

// A scenario that ran: a case per step, named by its title (or "step N"
// where it has none or shares it with another step), and the scenario's
// case where it has faults of its own or checks nothing.
JunitSuite JunitSuiteOf(const std::string& file, const Scenario& scenario, const RunOutcome& run,
                        const Verdict& verdict, const JunitPlace& place);
// A scenario that could not be read: one case with `message` as its error.
JunitSuite JunitBadInputSuite(const std::string& file, const std::string& message);
// A scenario that was read but did not run: each step skipped for `reason`.
JunitSuite JunitNotRunSuite(const std::string& file, const Scenario& scenario,
                            const std::string& reason);

// The document: <testsuites> with the totals, then each suite.
void WriteJunit(std::ostream& out, const std::vector<JunitSuite>& suites);

}  // namespace sim
}  // namespace qorksrx
