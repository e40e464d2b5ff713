// Runs a scenario: builds its world in the simulated host, calls the
// module's members step by step and records what each step produced, then
// compares that with the step's expectations. The outcome is plain data,
// for any output to show (text, JSON, a report).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Scenario.h"

namespace qorsim {
class World;
}

namespace qorksrx {
namespace sim {

struct LibraryMembers;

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

// Pictures are drawn this many levels deep at most: a deeper declared tree
// ends in a node that says so, a longer published path is drawn as its first
// levels, a node naming how many levels are left out, and its last object.
constexpr int kPictureDepth = 48;

// One platform call of a step, from the host's journal (with --trace).
struct TraceCall {
  std::string text;  // "Target.Operation(arguments)"
  std::string op;
  std::string target;                  // the object called, or the class of a static operation
  std::string args;                    // "name=value, ..."
  std::optional<std::int32_t> result;  // for a call that returns a result
  // The scripted fault that changed the call.
  struct Fault {
    std::string pointer;  // the fault in the file: /faults/0, /steps/2/faults/1, /steps/2/failCall
    qorsim::FaultKind kind = qorsim::FaultKind::Fail;
    std::int32_t result = 0;  // what the fault made the call return (none for a throw)
  };
  std::optional<Fault> fault;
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
  std::vector<TraceCall> trace;    // with RunOptions::trace
  std::vector<std::string> audit;  // problems first seen after this step
  long calls = 0;                  // platform calls the step made (those failCall counts)
  // Sets, objects and host records that the runner looked through to
  // record the step, besides what the step's sets received and its trees:
  // the same for every step of a world, however many came before.
  std::size_t scanned = 0;
  // Path elements the step put into sets (AddElement and AddToHighlight).
  std::size_t Published() const {
    std::size_t n = 0;
    for (const SetOutcome& s : sets) n += s.received.size();
    return n;
  }
};

// A fault of the scenario and the platform calls it changed in the run: one
// that changed none tested nothing.
struct FaultUse {
  std::string pointer;  // the fault in the file: /faults/0, /steps/2/faults/1, /steps/2/failCall
  // The step whose fault it is; none for the scenario's own faults.
  std::optional<std::size_t> step;
  // A fault of the scenario that a step's clearFaults removed: that step.
  std::optional<std::size_t> clearedBy;
  long acted = 0;
};

struct RunOutcome {
  std::vector<StepOutcome> steps;
  // Every fault of the scenario, the scenario's own first, then each step's
  // faults and its failCall, in file order.
  std::vector<FaultUse> faults;
  // What an expectation of no calls at all can compare: the world's objects
  // that could receive content highlighting and X manager calls.
  std::size_t contentHighlighters = 0;
  std::size_t xManagers = 0;
  bool AuditClean() const {
    for (const StepOutcome& s : steps) {
      if (!s.audit.empty()) return false;
    }
    return true;
  }
};

struct RunOptions {
  bool trace = false;
  // The host's per-item check: a reference taken for one item (a path, a
  // window, a picked object) and still held when the next begins.
  bool itemCheck = false;
  // The scenario's objects, emptied once the world is built: a caller that
  // needs them no more spares their memory while the steps run (10^6
  // objects' fields are a few hundred MB). Null: left as they are.
  std::vector<ObjectSpec>* dropObjects = nullptr;
  // Called once the world is built, before the first step (tests use it to
  // plant a problem the audit must find).
  std::function<void(qorsim::World&)> afterBuild;
  // With trace: each platform call of a step goes here, in order, as soon
  // as the call is over, and the steps' traces stay empty. A report keeps
  // what it shows of a step this way, never the whole trace of every step.
  std::function<void(std::size_t step, TraceCall&& call)> onCall;
  // Progress: called before the world is built (0 of n) and before each
  // step (1-based step of n).
  std::function<void(std::size_t step, std::size_t steps)> progress;
  // The members the steps call (Members.h); null: those of the library
  // qorksrx-sim was linked with.
  const LibraryMembers* members = nullptr;
};

RunOutcome RunScenario(const Scenario& scenario, const RunOptions& options);

struct Mismatch {
  // An unmet expectation, or a fault of the scenario that never acted.
  enum Kind { Expectation, IdleFault };
  static constexpr std::size_t kNoStep = static_cast<std::size_t>(-1);
  std::size_t step = 0;  // 0-based; kNoStep for a fault of the whole scenario
  std::string pointer;   // of the expectation (of the first differing entry in a
                         // list), or of the fault
  std::string message;
  Kind kind = Expectation;
};

std::vector<Mismatch> Compare(const Scenario& scenario, const RunOutcome& outcome);
// The faults that changed no call, each with what it was aimed at.
std::vector<Mismatch> IdleFaults(const Scenario& scenario, const RunOutcome& outcome);
// The scripted fault that `use` accounts for; null for a step's failCall.
const FaultSpec* FaultOf(const Scenario& scenario, const FaultUse& use);

// What `test` makes of one scenario.
struct Verdict {
  enum Kind { Pass, Fail, NoExpectations };
  Kind kind = Pass;
  std::size_t steps = 0;
  std::size_t checked = 0;    // steps whose expectation compares something
  std::size_t unchecked = 0;  // the others
  bool auditClean = true;
  std::vector<Mismatch> mismatches;  // the unmet expectations, then the idle faults
  std::size_t idleFaults = 0;        // of the mismatches
};
Verdict Judge(const Scenario& scenario, const RunOutcome& outcome);
const char* VerdictName(Verdict::Kind kind);  // "PASS", "FAIL", "NO EXPECTATIONS"

// Text of results and paths as the output shows them.
std::string ResultText(std::int32_t hr);
std::string ModeText(int mode);
std::string ReceivedText(const ReceivedExpect& r);  // long paths shortened
// A trace entry as a line: "T.Op(args) -> S_OK", a faulted call with
// "  <- fault /steps/0/faults/0 (fail)"; a very long call shortened in the
// middle.
std::string TraceText(const TraceCall& call);

}  // namespace sim
}  // namespace qorksrx
