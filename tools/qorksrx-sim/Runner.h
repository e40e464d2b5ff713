// Runs a scenario: builds its world in the simulated host, calls the
// module's members step by step and records what each step produced, then
// compares that with the step's expectations.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Scenario.h"
#include "qorsim/World.h"

namespace qorksrx {
namespace sim {

struct SetOutcome {
  std::string id;
  std::string editor;  // the editor whose set it is; empty when none
  bool highlight = false;
  std::vector<ReceivedExpect> received;
  int emptied = 0;
  int dispatched = 0;
  bool Touched() const { return !received.empty() || emptied != 0 || dispatched != 0; }
};

struct CallsOutcome {
  std::string id;
  std::vector<ContentExpect> content;
  std::vector<std::vector<std::vector<std::string>>> xPaths;
};

// A node of a tree picture: an object on a path, with what the sets did to
// the path that ends there.
struct PictureNode {
  std::string name;
  int nodeType = -1;  // tree nodes only
  std::vector<std::string> marks;
  std::vector<PictureNode> children;
};

struct TreePicture {
  std::string editor;
  std::vector<PictureNode> roots;  // the editor's root first; tops of other paths after it
};

struct StepOutcome {
  std::string call;  // the member with its arguments, as text
  std::optional<int> mode;
  bool exception = false;
  std::string exceptionText;
  std::int32_t result = 0;
  std::vector<SetOutcome> sets;  // every set of the world
  std::vector<CallsOutcome> contentCalls;
  std::vector<CallsOutcome> xManagerCalls;
  std::vector<TreePicture> trees;
  std::vector<std::string> trace;
  std::vector<qorsim::Call> calls;  // the journal, with RunOptions::calls
  std::vector<std::string> audit;   // problems first seen after this step
};

struct RunOutcome {
  std::vector<StepOutcome> steps;
  bool AuditClean() const {
    for (const StepOutcome& s : steps) {
      if (!s.audit.empty()) return false;
    }
    return true;
  }
};

struct RunOptions {
  bool trace = false;
  // Keep each step's journal as calls (the report groups them by item).
  bool calls = false;
  // The host's per-item check: a reference taken for one item (a path, a
  // window, a picked object) and still held when the next begins.
  bool itemCheck = false;
  // Called once the world is built, before the first step (tests use it to
  // plant a problem the audit must find).
  std::function<void(qorsim::World&)> afterBuild;
};

RunOutcome RunScenario(const Scenario& scenario, const RunOptions& options);

struct Mismatch {
  std::string pointer;  // of the expectation
  std::string message;
};

std::vector<Mismatch> Compare(const Scenario& scenario, const RunOutcome& outcome);

// Text of results and paths as the output shows them.
std::string ResultText(std::int32_t hr);
std::string ModeText(int mode);
std::string ReceivedText(const ReceivedExpect& r);

}  // namespace sim
}  // namespace qorksrx
