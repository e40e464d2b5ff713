// Runs a scenario: builds its world in the simulated host, calls the
// module's members step by step and records what each step produced, then
// compares that with the step's expectations. The outcome is plain data,
// for any output to show (text, JSON, a report).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Scenario.h"
#include "qorsim/World.h"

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

// What the sets did to the path that ends at a node: the selection set
// received it with AddElement's flag, or the highlight set received it,
// `count` times.
struct PictureMark {
  bool highlight = false;
  int flag = 0;  // the selection set's
  std::uint32_t count = 1;
  bool operator==(const PictureMark& o) const {
    return highlight == o.highlight && flag == o.flag && count == o.count;
  }
};

// A node's marks: each once, in the order first received, with how often.
// Kept as counts of 8 bytes (a node of a large tree has one as a rule, kept
// in place; more sit in a block sized to them), read as PictureMarks.
class Marks {
 public:
  class const_iterator {
   public:
    using value_type = PictureMark;
    using difference_type = std::ptrdiff_t;
    using reference = PictureMark;
    using pointer = void;
    using iterator_category = std::input_iterator_tag;
    const_iterator(const Marks* marks, std::size_t i) : m_marks(marks), m_i(i) {}
    PictureMark operator*() const { return (*m_marks)[m_i]; }
    const_iterator& operator++() {
      ++m_i;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return m_i == o.m_i; }
    bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }

   private:
    const Marks* m_marks;
    std::size_t m_i;
  };

  Marks() = default;
  Marks(const Marks& other);
  Marks(Marks&& other) noexcept : m_store(other.m_store), m_size(other.m_size) { other.m_size = 0; }
  Marks& operator=(Marks other) noexcept {
    std::swap(m_store, other.m_store);
    std::swap(m_size, other.m_size);
    return *this;
  }
  ~Marks();

  // One more path received with AddElement's flag (-1: highlighted).
  void Add(int flag);
  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  PictureMark operator[](std::size_t i) const {
    const Count& c = Counts()[i];
    return PictureMark{c.flag < 0, c.flag < 0 ? 0 : c.flag, c.count};
  }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, m_size); }

 private:
  struct Count {
    int flag;  // -1: highlighted
    std::uint32_t count;
  };
  const Count* Counts() const { return m_size > 1 ? m_store.many : &m_store.one; }
  union Store {
    Count one;
    Count* many;
  } m_store{};
  std::uint32_t m_size = 0;
};

// A node of a tree picture: an object on a path, with what the sets did to
// the path that ends there (each mark once, in the order first received).
struct PictureNode {
  std::string name;
  int nodeType = -1;  // tree nodes only
  Marks marks;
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
  std::string op;
  std::string target;                  // the object called, or the class of a static operation
  std::vector<qorsim::Arg> args;       // as the journal took them
  std::optional<std::int32_t> result;  // for a call that returns a result
  // The scripted fault that changed the call.
  struct Fault {
    std::string pointer;  // the fault in the file: /faults/0, /steps/2/faults/1, /steps/2/failCall
    qorsim::FaultKind kind = qorsim::FaultKind::Fail;
    std::int32_t result = 0;  // what the fault made the call return (none for a throw)
  };
  std::optional<Fault> fault;
  // The first argument of that name; null when none.
  const qorsim::Arg* Find(std::string_view name) const {
    for (const qorsim::Arg& a : args) {
      if (name == a.name) return &a;
    }
    return nullptr;
  }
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
  // How long the step took to run and record, its audit included.
  std::chrono::nanoseconds duration{0};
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
  // For each step: whether it is checked.
  std::vector<bool> stepChecked;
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
// A mark as the outputs show it: "selected (flag 0)", "highlighted x2".
std::string MarkText(const PictureMark& mark);
// "Target.Operation(name=value, ...)", as the host's journal writes it.
std::string CallText(const TraceCall& call);
// The same, a very long call shortened in the middle.
std::string ShortCallText(const TraceCall& call);
// A trace entry as a line: "T.Op(args) -> S_OK", a faulted call with
// "  <- fault /steps/0/faults/0 (fail)"; a very long call shortened in the
// middle.
std::string TraceText(const TraceCall& call);

}  // namespace sim
}  // namespace qorksrx
