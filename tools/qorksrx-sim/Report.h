// The highlight report: one self-contained HTML page that draws what every
// step of a scenario did. For each step, each editor's tree with the nodes
// that its selection set and its highlight set received, and for each input
// item (a picked object or an identifier path) the platform calls made for
// it. The page carries its data as JSON and a fixed script that draws it;
// nothing from the scenario is ever written as markup.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "JsonText.h"
#include "Runner.h"
#include "Scenario.h"

namespace qorksrx {
namespace sim {

// A run of the platform calls of one step made for one input item (or for
// the step as a whole when `item` is -1): the conversion of a picked object,
// the resolution of a path in one editor, an editor's preparation...
struct CallGroup {
  int item = -1;
  std::string label;
  std::vector<std::size_t> calls;  // indices into the step's trace
};

// The labels of a step's input items, in input order.
std::vector<std::string> InputItems(const StepSpec& step);

// Splits a step's journal into groups, in call order. A picked object's
// calls start with the first call on it; an identifier path's resolution in
// an editor starts with the host's GetProxySpaceByPLMID for the path's leaf
// (for a picked object, for the identifier its conversion asked for); a
// window's GetEditor starts the preparation of that editor.
std::vector<CallGroup> GroupCalls(const Scenario& scenario, const StepSpec& step,
                                  const std::vector<TraceCall>& calls);

struct ReportOptions {
  // Platform calls kept on the page per step; the items with a failed or
  // faulted call are kept first, then the others in input order. The
  // remaining items show the number of their calls only.
  std::size_t callsPerStep = 20000;
};

// What the page draws, as JSON (the tests read it). A step lists its unmet
// expectations from `mismatches`; the faults that never acted come from the
// run's own records, a step's under it and the scenario's at the top.
Json ReportData(const std::string& file, const Scenario& scenario, const RunOutcome& run,
                const std::vector<Mismatch>& mismatches,
                const ReportOptions& options = ReportOptions());

// The page: the fixed style and script, with `data` embedded so that no
// text of it can end the data block or start markup.
void WriteReport(std::ostream& out, const Json& data);

// The data as it is embedded in the page.
std::string EmbeddedJson(const Json& data);

}  // namespace sim
}  // namespace qorksrx
