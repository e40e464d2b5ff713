#include "Report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "ReportAssets.h"
#include "ScenarioReader.h"
#include "Text.h"

namespace qorksrx {
namespace sim {
namespace {

// What the argument `name` of a call names: an object, an identifier's
// entity, a path element's objects ("a/b/c"). False when the call has no such
// argument or it names nothing (a null pointer, an identifier of no entity).
bool Named(const TraceCall& c, const char* name, std::string& out) {
  const qorsim::Arg* a = c.Find(name);
  if (a == nullptr || a->null) return false;
  switch (a->type) {
    case qorsim::Arg::Type::Name:
    case qorsim::Arg::Type::Path:
    case qorsim::Arg::Type::Chain:
    case qorsim::Arg::Type::Identifier:
    case qorsim::Arg::Type::ComponentId:
      if (a->text.empty()) return false;
      out = a->text;
      return true;
    default:
      return false;
  }
}

// ReportData reads published elements from these two operations only, so another operation that
// publishes has to be named here before an item's outcome counts it.
bool IsPublishing(const std::string& op) { return op == "AddElement" || op == "AddToHighlight"; }

bool IsSelection(Member m) { return m == Member::SelectionList || m == Member::SelectionObject; }

// The identifier a path ends with, as the journal writes it.
std::string_view PathLeaf(const PathSpec& p) {
  return p.ids.back().empty() ? std::string_view("<null>") : std::string_view(p.ids.back());
}

// Tells apart a null path, a path without identifiers and a path holding a null identifier: the
// identifiers A, empty and C give "A/<null>/C".
std::string PathText(const PathSpec& p) {
  if (p.null) return "null path";
  if (p.ids.empty()) return "empty path";
  std::string text;
  for (std::size_t j = 0; j < p.ids.size(); ++j) {
    text += (j ? "/" : "") + (p.ids[j].empty() ? std::string("<null>") : p.ids[j]);
  }
  return text;
}

// ---- marks of the tree picture

struct NodeMarks {
  std::vector<int> flags;  // one per reception by the selection set
  int highlights = 0;      // receptions by the highlight set
  // Counts the flags and does not look at their values, so a node received once with flag 0 is
  // still marked.
  bool Any() const { return !flags.empty() || highlights != 0; }
};

// A node's marks, one flag for each reception by the selection set.
NodeMarks MarksOf(const Marks& marks) {
  NodeMarks out;
  for (const PictureMark& m : marks) {
    if (m.highlight) {
      out.highlights += static_cast<int>(m.count);
    } else {
      out.flags.insert(out.flags.end(), m.count, m.flag);
    }
  }
  return out;
}

// Flags and highlight count keep the same places as in the marks of TreeJson, where a node index
// stands instead of the path.
Json MarkJson(const std::string& path, const NodeMarks& m) {
  return Json::array({path, m.flags, m.highlights});
}

// The editor's tree (the picture's first root), parent before child, as
// parallel arrays: names, parent indices, node types, and the marks.
Json TreeJson(const PictureNode& root) {
  Json names = Json::array(), parents = Json::array(), types = Json::array(), marks = Json::array();
  struct Entry {
    const PictureNode* node;
    long parent;
  };
  std::vector<Entry> stack{{&root, -1}};
  long index = 0;
  while (!stack.empty()) {
    const Entry e = stack.back();
    stack.pop_back();
    names.push_back(e.node->name);
    parents.push_back(e.parent);
    types.push_back(e.node->nodeType);
    const NodeMarks m = MarksOf(e.node->marks);
    if (m.Any()) marks.push_back(Json::array({index, m.flags, m.highlights}));
    // Children pushed last first, so that they come out in order.
    for (auto it = e.node->children.rbegin(); it != e.node->children.rend(); ++it) {
      stack.push_back({&*it, index});
    }
    ++index;
  }
  return Json{{"n", std::move(names)},
              {"p", std::move(parents)},
              {"t", std::move(types)},
              {"m", std::move(marks)}};
}

// Every marked node under the tops of the paths that do not start at the
// editor's root, with its whole path.
void OutsideMarks(const PictureNode& top, Json& out) {
  struct Entry {
    const PictureNode* node;
    std::size_t depth;
  };
  std::vector<Entry> stack{{&top, 0}};
  std::vector<const std::string*> names;
  while (!stack.empty()) {
    const Entry e = stack.back();
    stack.pop_back();
    names.resize(e.depth);
    names.push_back(&e.node->name);
    const NodeMarks m = MarksOf(e.node->marks);
    if (m.Any()) {
      std::string path;
      for (std::size_t i = 0; i < names.size(); ++i) path += (i ? "/" : "") + *names[i];
      out.push_back(MarkJson(path, m));
    }
    for (auto it = e.node->children.rbegin(); it != e.node->children.rend(); ++it) {
      stack.push_back({&*it, e.depth + 1});
    }
  }
}

// What a set received, path by path in order of first arrival.
Json ReceivedMarks(const SetOutcome& s) {
  // The vector keeps the order of first arrival, which the hash map alone would lose; the map only
  // tells where a path stands in it.
  std::vector<std::pair<std::string, NodeMarks>> byPath;
  std::unordered_map<std::string, std::size_t> index;
  for (const ReceivedExpect& r : s.received) {
    // The size offered is the place a new path would take. If the path is known, emplace leaves
    // its old place alone, so only a new path compares equal to the size below and gets an entry.
    auto it = index.emplace(r.path, byPath.size()).first;
    if (it->second == byPath.size()) byPath.push_back({r.path, NodeMarks()});
    NodeMarks& m = byPath[it->second].second;
    // A negative flag stands for a reception by a highlight set, which has no flag of its own;
    // ReceivedText and the runner's pictures read it the same way.
    if (r.flag < 0) {
      ++m.highlights;
    } else {
      m.flags.push_back(r.flag);
    }
  }
  Json out = Json::array();
  for (const auto& [path, m] : byPath) out.push_back(MarkJson(path, m));
  return out;
}

// Gives the number of receptions, not their paths. The paths travel apart from it: in the marks of
// the tree, in "outside", or in "paths" for a set without an editor.
Json SetJson(const SetOutcome& s) {
  return Json{{"id", s.id},
              {"kind", s.highlight ? "highlight" : "selection"},
              {"touched", s.Touched()},
              {"received", s.received.size()},
              {"emptied", s.emptied},
              {"dispatched", s.dispatched}};
}

// ---- calls

struct CallFacts {
  bool failed = false;   // it returned a failure
  bool faulted = false;  // a scripted fault changed it
};

// E_NOINTERFACE is the answer of an object that does not offer what was
// asked, which the library asks all the time: not a failure.
constexpr std::int32_t kNoInterface = static_cast<std::int32_t>(0x80004002u);

// What the call gave its caller: its own result, or what a fault made it
// return instead.
std::optional<std::int32_t> Returned(const TraceCall& c) {
  if (c.fault) {
    if (c.fault->kind == qorsim::FaultKind::Throw) return std::nullopt;
    return c.fault->result;
  }
  return c.result;
}

CallFacts Facts(const TraceCall& c) {
  const std::optional<std::int32_t> r = Returned(c);
  const bool raised = c.fault && c.fault->kind == qorsim::FaultKind::Throw;
  return CallFacts{raised || (r && *r < 0 && *r != kNoInterface), c.fault.has_value()};
}

std::string ResultWithValue(std::int32_t hr) { return ResultText(hr); }

// [text, result or null, failed, fault or null]; `f` is Facts(c), which
// the caller has worked out already.
Json CallJson(const TraceCall& c, const CallFacts& f) {
  Json fault = nullptr;
  if (c.fault) {
    std::string text = std::string(FaultKindName(c.fault->kind));
    if (!c.fault->pointer.empty()) text += " at " + c.fault->pointer;
    if (c.fault->kind != qorsim::FaultKind::Throw)
      text += ", made it return " + ResultWithValue(c.fault->result);
    fault = text;
  }
  const std::optional<std::int32_t> r = Returned(c);
  Json result = r ? Json(ResultWithValue(*r)) : Json(nullptr);
  if (c.fault && c.fault->kind == qorsim::FaultKind::Throw) result = "raised";
  // The call's text, a very long one shortened as the trace shortens it.
  return Json::array({ShortCallText(c), std::move(result), f.failed ? 1 : 0, std::move(fault)});
}

std::string JoinedNames(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
  return out + "]";
}

// The number of a step's input items, and the label of one.
std::size_t InputCount(const StepSpec& step) {
  switch (step.member) {
    case Member::SelectionList:
      return step.objects.size();
    case Member::SelectionObject:
      return 1;
    case Member::InKSREditor:
    case Member::InRFLPEditor:
      break;
  }
  return step.paths.size();
}

// The label of path `k`, from its text as ShortPath gives it.
std::string PathLabel(std::size_t k, const std::string& shortPath) {
  return "path " + std::to_string(k + 1) + ": " + shortPath;
}

std::string ItemLabel(const StepSpec& step, std::size_t k) {
  switch (step.member) {
    case Member::SelectionList:
      return "picked object " + std::to_string(k + 1) + ": " +
             (step.objects[k].empty() ? std::string("null") : step.objects[k]);
    case Member::SelectionObject:
      return "picked object: " + (step.object.empty() ? std::string("null") : step.object);
    case Member::InKSREditor:
    case Member::InRFLPEditor:
      break;
  }
  return PathLabel(k, ShortPath(PathText(step.paths[k])));
}

// The windows' editors, by window id: a window's GetEditor starts the
// preparation of its editor.
std::unordered_map<std::string, std::string> WindowEditors(const Scenario& scenario) {
  std::unordered_map<std::string, std::string> out;
  for (const ObjectSpec& o : scenario.objects) {
    if (o.kind == ObjectKind::Window && o.editor) out.emplace(o.id, *o.editor);
  }
  return out;
}

}  // namespace

// Splits a step's calls into groups as they come, one call at a time, in
// call order: a picked object's conversion opens with the same call on it
// for every pick; an identifier path's resolution in an editor starts with
// the host's GetProxySpaceByPLMID for the path's leaf (for a picked object,
// for the identifier its conversion asked for); a window's GetEditor starts
// the preparation of that editor.
class CallGrouper {
 public:
  CallGrouper(const Scenario& scenario, const StepSpec& step,
              const std::unordered_map<std::string, std::string>& windows)
      : m_scenario(scenario), m_step(step), m_windows(windows) {
    const bool selection = IsSelection(step.member);
    if (step.member == Member::SelectionList) m_picked = step.objects.data();
    if (step.member == Member::SelectionObject) m_picked = &step.object;
    m_items = selection ? InputCount(step) : step.paths.size();
    if (selection) {
      m_pickedCount = m_items;
      m_leaves.resize(m_items);
      for (std::size_t k = 0; k < m_pickedCount; ++k) {
        if (!m_picked[k].empty()) m_byName.push_back(static_cast<std::uint32_t>(k));
      }
      std::sort(m_byName.begin(), m_byName.end(), [this](std::uint32_t a, std::uint32_t b) {
        const int order = m_picked[a].compare(m_picked[b]);
        return order < 0 || (order == 0 && a < b);
      });
    }
    if (step.member == Member::InKSREditor || step.member == Member::InRFLPEditor) {
      m_editor = step.editor;
    }
    m_converting = selection;
    m_passes.resize(m_items);
  }

  // Takes the next call; true when it starts a group, whose item and label
  // are then Item() and Label().
  bool Add(const TraceCall& c) {
    m_started = false;
    const std::string& op = c.op;
    if (op == "GetCurrentLayout" || op == "GetWindowList") {
      m_converting = false;
      if (!m_any || m_item != -1 || m_label != "the layout's windows") {
        Start(-1, "the layout's windows");
      }
    } else if (op == "GetEditor" || op == "GetCurrentEditor") {
      m_converting = false;
      auto window = op == "GetEditor" ? m_windows.find(c.target) : m_windows.end();
      if (window != m_windows.end()) {
        m_editor = window->second;
      } else if (op == "GetCurrentEditor" && m_scenario.currentEditor) {
        m_editor = *m_scenario.currentEditor;
      } else {
        m_editor.clear();
      }
      Start(-1, op == "GetEditor"
                    ? "window " + c.target + (m_editor.empty() ? "" : ": editor " + m_editor)
                    : "the current editor" + (m_editor.empty() ? std::string() : ": " + m_editor));
    } else if (op == "GetProxySpaceByPLMID") {
      m_converting = false;
      std::string leaf;
      int match = -1;
      if (Named(c, "id", leaf)) {
        // In input order from where the last one was found, round again
        // for a second pass over the same items.
        const std::size_t n = m_items;
        for (std::size_t d = 0; d < n && match < 0; ++d) {
          const std::size_t k = (m_cursor + d) % n;
          if (Leads(k, leaf)) match = static_cast<int>(k);
        }
      }
      if (match >= 0) {
        m_cursor = static_cast<std::size_t>(match) + 1;
        const std::string where =
            m_editor.empty() ? std::string("resolution") : "in editor " + m_editor;
        const int pass = Pass(static_cast<std::size_t>(match), where);
        Start(match, pass == 1 ? where : where + " (pass " + std::to_string(pass) + ")");
      } else {
        Start(-1, "resolution of an identifier of no input item" +
                      (m_editor.empty() ? std::string() : " in editor " + m_editor));
      }
    } else if (m_converting) {
      // Each picked object's conversion opens with the same call on it, the
      // first of the step's first conversion: such a call on a picked object
      // starts the conversion of the next one of that name. Any other call,
      // on it or on the objects it leads to (its reference), belongs to the
      // conversion under way, also when a later pick has the same name.
      if (!m_opening || Opens(c)) {
        const std::size_t next = NextPicked(c.target);
        if (next < m_pickedCount) {
          if (!m_opening) m_opening = Opening{op, c.args};
          m_picked_item = static_cast<int>(next);
          Start(m_picked_item, "conversion to identifier paths");
        }
      }
      std::string component;
      if (m_picked_item >= 0 && op == "GetPLMID" && Named(c, "component", component)) {
        std::vector<std::string>& l = m_leaves[static_cast<std::size_t>(m_picked_item)];
        if (std::find(l.begin(), l.end(), component) == l.end()) l.push_back(component);
      }
    } else if (op == "DispatchChange" && m_any && m_item >= 0) {
      Start(-1,
            m_editor.empty() ? "the set's notification" : "editor " + m_editor + ": notification");
    }
    if (!m_any) Start(-1, "the call");
    return m_started;
  }

  int Item() const { return m_item; }
  const std::string& Label() const { return m_label; }
  // For each picked object, the identifiers whose resolution belonged to
  // it (a path's is its leaf, in the step).
  std::vector<std::vector<std::string>> TakeLeaves() { return std::move(m_leaves); }

 private:
  // The first picked object after the one being converted that is named
  // `name`, or m_pickedCount.
  std::size_t NextPicked(const std::string& name) const {
    const auto from = static_cast<std::uint32_t>(m_picked_item + 1);
    const auto it = std::lower_bound(m_byName.begin(), m_byName.end(), name,
                                     [this, from](std::uint32_t k, const std::string& n) {
                                       const int order = m_picked[k].compare(n);
                                       return order < 0 || (order == 0 && k < from);
                                     });
    return it != m_byName.end() && m_picked[*it] == name ? *it : m_pickedCount;
  }

  // Whether `c` is the call that opens a conversion.
  bool Opens(const TraceCall& c) const {
    return c.op == m_opening->op && c.args == m_opening->args;
  }

  // Whether the resolution of `leaf` belongs to input item `k`.
  bool Leads(std::size_t k, std::string_view leaf) const {
    if (m_pickedCount != 0) {
      const std::vector<std::string>& l = m_leaves[k];
      return std::find(l.begin(), l.end(), leaf) != l.end();
    }
    const PathSpec& p = m_step.paths[k];
    return !p.null && !p.ids.empty() && PathLeaf(p) == leaf;
  }

  // The number of this resolution of the item in that place, 1 the first.
  int Pass(std::size_t item, const std::string& where) {
    const std::uint32_t place =
        m_places.emplace(where, static_cast<std::uint32_t>(m_places.size())).first->second;
    Passes& first = m_passes[item];
    if (first.count == 0) first.place = place;
    if (first.place == place) return static_cast<int>(++first.count);
    return ++m_morePasses[{static_cast<std::uint32_t>(item), place}];
  }

  void Start(int item, std::string label) {
    m_any = m_started = true;
    m_item = item;
    m_label = std::move(label);
  }

  const Scenario& m_scenario;
  const StepSpec& m_step;
  const std::unordered_map<std::string, std::string>& m_windows;
  std::size_t m_items = 0;
  // The picked objects, and for each the identifiers whose resolution
  // belongs to it (one or a few: a list, not a set, for each of 10^6 items).
  const Ref* m_picked = nullptr;
  std::size_t m_pickedCount = 0;
  // The named ones by name, then input order: a call's target is looked
  // up among 10^6 of them.
  std::vector<std::uint32_t> m_byName;
  std::vector<std::vector<std::string>> m_leaves;
  std::string m_editor;  // the editor being prepared or worked in
  bool m_converting = false;
  int m_picked_item = -1;  // the picked object being converted
  // The call that opened the step's first conversion.
  struct Opening {
    std::string op;
    std::vector<qorsim::Arg> args;
  };
  std::optional<Opening> m_opening;
  std::size_t m_cursor = 0;  // where the next resolution is looked for first
  // Each item's resolutions so far, by place (numbered in m_places): those
  // in its first place, nearly always its only one, and the others apart.
  struct Passes {
    std::uint32_t place = 0, count = 0;
  };
  std::vector<Passes> m_passes;
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> m_morePasses;
  std::unordered_map<std::string, std::uint32_t> m_places;
  // The current group.
  bool m_any = false, m_started = false;
  int m_item = -1;
  std::string m_label;
};

namespace {

constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);

int InterfaceIndex(const char* name) {
  const std::vector<std::string>& names = InterfaceNames();
  return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
}

// An object that the driver resolves by the way of instances and
// references: an instance or a reference that neither gave up its own
// interface nor took on a representation's, which would come first.
bool TakesTheInstanceWay(const ObjectSpec& o) {
  if (o.kind != ObjectKind::Instance && o.kind != ObjectKind::Reference) return false;
  // Looked up once: every leaf of every step asks.
  static const int instance = InterfaceIndex("PLMNavInstance"),
                   reference = InterfaceIndex("PLMNavReference"),
                   repReference = InterfaceIndex("PLMNavRepReference"),
                   repInstance = InterfaceIndex("PLMNavRepInstance");
  const auto has = [](const std::vector<int>& list, int index) {
    return std::find(list.begin(), list.end(), index) != list.end();
  };
  return !has(o.withdraws, instance) && !has(o.withdraws, reference) &&
         !has(o.offers, repReference) && !has(o.offers, repInstance);
}

// For each step, whether it has an input item that leads somewhere and all
// such items lead to objects taking the instance way (null and empty paths
// are skipped).
std::vector<bool> InstanceWaySteps(const Scenario& scenario) {
  std::vector<bool> out(scenario.steps.size(), false);
  std::unordered_map<std::string, const ObjectSpec*> specs;
  for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
    const StepSpec& step = scenario.steps[i];
    std::vector<Ref> leaves;
    switch (step.member) {
      case Member::SelectionList:
        leaves = step.objects;
        break;
      case Member::SelectionObject:
        leaves.push_back(step.object);
        break;
      case Member::InKSREditor:
      case Member::InRFLPEditor:
        for (const PathSpec& p : step.paths) {
          if (!p.null && !p.ids.empty()) leaves.push_back(p.ids.back());
        }
        break;
    }
    if (leaves.empty()) continue;
    if (specs.empty()) {
      for (const ObjectSpec& o : scenario.objects) specs.emplace(o.id, &o);
    }
    out[i] = std::all_of(leaves.begin(), leaves.end(), [&specs](const Ref& id) {
      const auto it = specs.find(id);
      return it != specs.end() && TakesTheInstanceWay(*it->second);
    });
  }
  return out;
}

// Every text of the page's data as the terminal output shows scenario text:
// controls, bidirectional controls and invisible spaces escaped, so that
// none can reorder or hide what is around it on the page.
void ShowTexts(Json& value) {
  if (value.is_string()) {
    std::string& text = value.get_ref<std::string&>();
    // Printable ASCII, nearly every text, shows as it is.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) return;
    text = Shown(text);
  } else if (value.is_structured()) {
    for (Json& child : value) ShowTexts(child);
  }
}

Json Showing(Json value) {
  ShowTexts(value);
  return value;
}

}  // namespace

// ---- what the page keeps of each step's calls

TextStore::Place TextStore::Add(std::string_view text) {
  using Length = std::uint32_t;
  if (text.size() > std::numeric_limits<Length>::max() - sizeof(Length)) {
    throw std::length_error("a text too long to keep");
  }
  const std::size_t size = sizeof(Length) + text.size();
  if (m_blocks.empty() || m_blocks.back().size() + size > kBlock) {
    m_blocks.emplace_back();
    m_blocks.back().reserve(std::max(kBlock, size));
  }
  std::string& block = m_blocks.back();
  const Place place = (static_cast<Place>(m_blocks.size() - 1) << 32) | block.size();
  const Length length = static_cast<Length>(text.size());
  block.append(reinterpret_cast<const char*>(&length), sizeof length);
  block.append(text);
  return place;
}

std::string_view TextStore::Get(Place place) const {
  const std::string& block = m_blocks[static_cast<std::size_t>(place >> 32)];
  const std::size_t at = static_cast<std::size_t>(place & 0xFFFFFFFFu);
  std::uint32_t length = 0;
  std::memcpy(&length, block.data() + at, sizeof length);
  return std::string_view(block.data() + at + sizeof length, length);
}

namespace {
constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();
}  // namespace

struct ReportCalls::Group {
  int item = -1;            // -1: the step's own
  std::uint32_t label = 0;  // into Step::labels
  std::uint32_t count = 0, failed = 0, faults = 0;
  std::uint32_t next = kNoGroup;  // the item's next group
  bool kept = true;
  std::vector<Json> calls;  // while kept
};

// One of 10^6 input items: a few counts, its groups as a list through the
// groups, and the first three texts it published in the step's store.
struct ReportCalls::Item {
  std::uint32_t calls = 0, failed = 0, faults = 0;
  std::uint32_t resolutions = 0;  // groups that begin with a resolution of its leaf
  std::uint32_t firstGroup = kNoGroup, lastGroup = kNoGroup;
  std::uint32_t published = 0;
  bool held = true;  // its calls are held so far
  TextStore::Place firstPublished[3] = {};
};

struct ReportCalls::Step {
  std::unique_ptr<CallGrouper> grouper;
  std::vector<std::string> labels;
  std::unordered_map<std::string, std::uint32_t> labelIndex;
  std::deque<Group> groups;  // no copy beside them as they grow
  std::vector<Item> items;
  TextStore texts;  // what the items published first
  std::size_t calls = 0;
  std::size_t held = 0;  // calls held for the items
  // Items holding calls, by input order: clean ones and troubled ones.
  std::set<std::size_t> clean, troubled;
  bool finished = false;
  // What tells whether the result was ever written: a faulted call, the
  // last editor prepared and the last resolution (calls counted from 1),
  // an item resolved twice.
  bool faulted = false, resolvedTwice = false;
  std::size_t lastEditor = 0, lastResolution = 0;
  // A selection step's leaves (the identifiers its conversions asked for),
  // kept for crediting what was handed over; a path's leaf is in the step.
  std::vector<std::vector<std::string>> leaves;
};

ReportCalls::ReportCalls(const Scenario& scenario, const ReportOptions& options)
    : m_scenario(scenario),
      m_options(options),
      m_windows(WindowEditors(scenario)),
      m_instanceWay(InstanceWaySteps(scenario)) {
  m_steps.resize(scenario.steps.size());
}

ReportCalls::~ReportCalls() = default;

void ReportCalls::Add(std::size_t step, TraceCall&& call) {
  if (step >= m_steps.size()) return;
  Step& s = m_steps[step];
  if (!s.grouper) {
    // A step's calls come after those of the steps before.
    for (std::size_t i = 0; i < step; ++i) Finish(i);
    const StepSpec& spec = m_scenario.steps[step];
    s.grouper = std::make_unique<CallGrouper>(m_scenario, spec, m_windows);
    s.items.resize(InputCount(spec));
  }
  ++s.calls;
  if (call.fault) s.faulted = true;
  if (call.op == "GetEditor" || call.op == "GetCurrentEditor") s.lastEditor = s.calls;
  if (call.op == "GetProxySpaceByPLMID") s.lastResolution = s.calls;
  if (s.grouper->Add(call) || s.groups.empty()) {
    Group g;
    g.item = s.grouper->Item();
    if (g.item >= static_cast<int>(s.items.size())) g.item = -1;
    auto label = s.labelIndex.emplace(s.grouper->Label(), s.labels.size());
    if (label.second) s.labels.push_back(s.grouper->Label());
    g.label = label.first->second;
    if (g.item >= 0) {
      Item& item = s.items[static_cast<std::size_t>(g.item)];
      const auto index = static_cast<std::uint32_t>(s.groups.size());
      if (item.lastGroup == kNoGroup) {
        item.firstGroup = index;
      } else {
        s.groups[item.lastGroup].next = index;
      }
      item.lastGroup = index;
      if (call.op == "GetProxySpaceByPLMID" && ++item.resolutions >= 2) s.resolvedTwice = true;
    }
    s.groups.push_back(std::move(g));
  }
  Group& g = s.groups.back();
  const CallFacts facts = Facts(call);
  ++g.count;
  g.failed += facts.failed ? 1 : 0;
  g.faults += facts.faulted ? 1 : 0;
  if (g.item < 0) {
    // The step's own calls are all shown.
    g.calls.push_back(CallJson(call, facts));
    return;
  }
  const std::size_t k = static_cast<std::size_t>(g.item);
  Item& item = s.items[k];
  const bool wasTroubled = item.failed + item.faults != 0;
  ++item.calls;
  item.failed += facts.failed ? 1 : 0;
  item.faults += facts.faulted ? 1 : 0;
  std::string element;
  if (IsPublishing(call.op) && Named(call, "element", element)) {
    if (item.published < 3) {
      item.firstPublished[item.published] =
          s.texts.Add(call.target + " \u2190 " + ShortPath(element));
    }
    ++item.published;
  }
  if (!item.held) return;
  g.calls.push_back(CallJson(call, facts));
  ++s.held;
  if (item.calls == 1) s.clean.insert(k);
  if (!wasTroubled && item.failed + item.faults != 0) {
    s.clean.erase(k);
    s.troubled.insert(k);
  }
  // Twice the page's budget at most: the clean items last in input order
  // go first, then the troubled ones.
  while (s.held > 2 * m_options.callsPerStep && !(s.clean.empty() && s.troubled.empty())) {
    std::set<std::size_t>& from = s.clean.empty() ? s.troubled : s.clean;
    const std::size_t drop = *from.rbegin();
    from.erase(std::prev(from.end()));
    Item& dropped = s.items[drop];
    dropped.held = false;
    for (std::uint32_t gi = dropped.firstGroup; gi != kNoGroup; gi = s.groups[gi].next) {
      s.held -= s.groups[gi].calls.size();
      s.groups[gi].calls = std::vector<Json>();
    }
  }
}

void ReportCalls::Finish(std::size_t step) {
  Step& s = m_steps[step];
  if (s.finished) return;
  s.finished = true;
  const StepSpec& spec = m_scenario.steps[step];
  if (s.items.empty()) s.items.resize(InputCount(spec));
  if (s.grouper && IsSelection(spec.member)) {
    s.leaves = s.grouper->TakeLeaves();
  }
  s.grouper.reset();
  s.labelIndex.clear();
  s.clean.clear();
  s.troubled.clear();
  // Which items keep their calls on the page: those with a failed or
  // faulted call first, then the others in input order.
  std::size_t stepCalls = 0;
  for (const Group& g : s.groups) stepCalls += g.item < 0 ? g.count : 0;
  std::vector<bool> kept(s.items.size(), false);
  std::size_t budget = m_options.callsPerStep > stepCalls ? m_options.callsPerStep - stepCalls : 0;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t k = 0; k < s.items.size(); ++k) {
      const Item& item = s.items[k];
      const bool troubled = item.failed + item.faults != 0;
      if (kept[k] || !item.held || (round == 0 && !troubled) || item.calls > budget) continue;
      kept[k] = true;
      budget -= item.calls;
    }
  }
  for (Group& g : s.groups) {
    if (g.item < 0 || kept[static_cast<std::size_t>(g.item)]) continue;
    g.kept = false;
    g.calls = std::vector<Json>();
  }
  s.held = 0;
}

void ReportCalls::FinishAll() {
  for (std::size_t i = 0; i < m_steps.size(); ++i) Finish(i);
}

namespace {

// The step's data up to its input items: the call, its result, the
// expectations, the editors with their sets and trees, the loose sets, the
// content-highlight and X manager calls.
Json StepHead(const StepSpec& spec, const StepOutcome& s, std::size_t i,
              const std::vector<Mismatch>& mismatches, Json idleFaults, bool resultUnwritten) {
  Json j;
  j["title"] = spec.title;
  j["call"] = s.call;
  j["member"] = MemberName(spec.member);
  j["modeName"] = s.mode ? Json(ModeText(*s.mode)) : Json(nullptr);
  if (s.exception) {
    j["resultText"] = "exception: " + s.exceptionText;
    j["ok"] = false;
  } else {
    j["resultText"] = ResultWithValue(s.result);
    j["ok"] = s.result >= 0;
  }
  j["published"] = s.Published();
  if (spec.expect) {
    Json list = Json::array();
    for (const Mismatch& m : mismatches) {
      if (m.step == i && m.kind == Mismatch::Expectation) list.push_back(m.message);
    }
    j["expect"] = Json{{"mismatches", std::move(list)}};
  } else {
    j["expect"] = nullptr;
  }
  j["idleFaults"] = std::move(idleFaults);

  // Editors: those that own a set, in the sets' order, then those with a
  // tree and no set.
  std::vector<std::string> editors;
  for (const SetOutcome& set : s.sets) {
    if (!set.editor.empty() &&
        std::find(editors.begin(), editors.end(), set.editor) == editors.end()) {
      editors.push_back(set.editor);
    }
  }
  for (const TreePicture& t : s.trees) {
    if (std::find(editors.begin(), editors.end(), t.editor) == editors.end()) {
      editors.push_back(t.editor);
    }
  }
  Json editorList = Json::array();
  for (const std::string& name : editors) {
    Json e;
    e["name"] = name;
    Json sets = Json::array();
    for (const SetOutcome& set : s.sets) {
      if (set.editor == name) sets.push_back(SetJson(set));
    }
    e["sets"] = std::move(sets);
    const TreePicture* tree = nullptr;
    for (const TreePicture& t : s.trees) tree = t.editor == name ? &t : tree;
    Json outside = Json::array();
    if (tree != nullptr && !tree->roots.empty()) {
      e["tree"] = TreeJson(tree->roots.front());
      for (std::size_t r = 1; r < tree->roots.size(); ++r) OutsideMarks(tree->roots[r], outside);
      e["note"] = "";
    } else {
      e["tree"] = nullptr;
      e["note"] = "No tree: the editor's root is not a tree node.";
      for (const SetOutcome& set : s.sets) {
        if (set.editor != name) continue;
        for (Json& m : ReceivedMarks(set)) outside.push_back(std::move(m));
      }
    }
    e["outside"] = std::move(outside);
    editorList.push_back(std::move(e));
  }
  j["editors"] = std::move(editorList);
  Json loose = Json::array();
  for (const SetOutcome& set : s.sets) {
    if (!set.editor.empty()) continue;
    Json l = SetJson(set);
    l["paths"] = ReceivedMarks(set);
    loose.push_back(std::move(l));
  }
  j["loose"] = std::move(loose);

  Json content = Json::array();
  for (const CallsOutcome& c : s.contentCalls) {
    Json texts = Json::array();
    for (const ContentExpect& call : c.content) {
      texts.push_back("HighlightContent(" + JoinedNames(call.components) + ", scope " +
                      std::to_string(call.scope) + ", select " + (call.select ? "true" : "false") +
                      ")");
    }
    content.push_back(Json{{"id", c.id}, {"calls", std::move(texts)}});
  }
  j["content"] = std::move(content);
  Json xmanager = Json::array();
  for (const CallsOutcome& c : s.xManagerCalls) {
    Json texts = Json::array();
    for (const auto& call : c.xPaths) {
      std::vector<std::string> paths;
      for (const auto& p : call) paths.push_back(JoinedNames(p));
      texts.push_back("HighlightPLMIDPaths(" + JoinedNames(paths) + ")");
    }
    xmanager.push_back(Json{{"id", c.id}, {"calls", std::move(texts)}});
  }
  j["xmanager"] = std::move(xmanager);
  j["resultUnwritten"] = resultUnwritten;
  ShowTexts(j);
  return j;
}

// A fault that changed no call, as the page lists it: its place in the
// file and what it was aimed at. Step numbers count from 1, as on the page.
Json IdleFaultJson(const Scenario& scenario, const RunOutcome& run, const FaultUse& use) {
  Json j{{"pointer", use.pointer},
         {"clearedBy", use.clearedBy ? Json(*use.clearedBy + 1) : Json(nullptr)},
         {"failCall", nullptr},
         {"stepCalls", nullptr},
         {"kind", nullptr},
         {"op", nullptr},
         {"target", nullptr},
         {"through", nullptr}};
  const StepSpec* step =
      use.step && *use.step < scenario.steps.size() ? &scenario.steps[*use.step] : nullptr;
  if (step != nullptr && step->failCall && step->failCall->pointer == use.pointer) {
    j["failCall"] = step->failCall->call;
    j["stepCalls"] = *use.step < run.steps.size() ? run.steps[*use.step].calls : 0;
  } else if (const FaultSpec* f = FaultOf(scenario, use)) {
    j["kind"] = FaultKindName(f->kind);
    j["op"] = f->op;
    if (!f->target.empty()) j["target"] = f->target;
    if (f->through >= 0) j["through"] = InterfaceNames()[static_cast<std::size_t>(f->through)];
  }
  return j;
}

// The faults that changed no call: a step's go under it, whether or not it
// expects anything; the scenario's own to the top of the page.
struct IdleFaultLists {
  Json scenario = Json::array();
  std::vector<Json> steps;
};

IdleFaultLists IdleFaultsOf(const Scenario& scenario, const RunOutcome& run) {
  IdleFaultLists out;
  out.steps.assign(scenario.steps.size(), Json::array());
  for (const FaultUse& use : run.faults) {
    if (use.acted != 0) continue;
    Json f = IdleFaultJson(scenario, run, use);
    if (!use.step) {
      out.scenario.push_back(std::move(f));
    } else if (*use.step < out.steps.size()) {
      out.steps[*use.step].push_back(std::move(f));
    }
  }
  ShowTexts(out.scenario);
  return out;
}

// The step's data up to its input items, from the calls taken.
Json StepHead(const Scenario& scenario, const RunOutcome& run, std::size_t i,
              const std::vector<Mismatch>& mismatches, IdleFaultLists& idle,
              const ReportCalls& calls) {
  return StepHead(scenario.steps[i], run.steps[i], i, mismatches, std::move(idle.steps[i]),
                  calls.ResultUnwritten(i, run.steps[i]));
}

}  // namespace

Json ReportCalls::GroupJson(std::size_t step, std::size_t group) const {
  const Step& s = m_steps[step];
  const Group& g = s.groups[group];
  Json calls = nullptr;
  if (g.kept) calls = Json(g.calls);
  return Json{{"label", s.labels[g.label]},
              {"count", static_cast<std::size_t>(g.count)},
              {"failed", static_cast<std::size_t>(g.failed)},
              {"faults", static_cast<std::size_t>(g.faults)},
              {"calls", std::move(calls)}};
}

std::vector<ReportCalls::HandedOver> ReportCalls::HandedOverTo(std::size_t step,
                                                               const StepOutcome& outcome) const {
  std::vector<HandedOver> out;
  const Step& s = m_steps[step];
  const StepSpec& spec = m_scenario.steps[step];
  const bool selection = IsSelection(spec.member);
  // An X manager or a content highlighter takes the paths of every item at
  // once: each path goes to the items whose identifier is its leaf.
  std::unordered_map<std::string, std::vector<std::size_t>> byLeaf;  // filled when needed
  const auto handOver = [&](const std::string& leaf, const std::string& text) {
    if (out.empty()) {
      out.resize(s.items.size());
      if (selection) {
        for (std::size_t k = 0; k < s.items.size() && k < s.leaves.size(); ++k) {
          for (const std::string& l : s.leaves[k]) byLeaf[l].push_back(k);
        }
      } else {
        for (std::size_t k = 0; k < s.items.size() && k < spec.paths.size(); ++k) {
          const PathSpec& p = spec.paths[k];
          if (p.null || p.ids.empty()) continue;
          byLeaf[std::string(PathLeaf(p))].push_back(k);
        }
      }
    }
    const auto it = byLeaf.find(leaf);
    if (it == byLeaf.end()) return;
    for (std::size_t k : it->second) {
      HandedOver& h = out[k];
      if (h.first.size() < 3) h.first.push_back(text);
      ++h.count;
    }
  };
  for (const CallsOutcome& c : outcome.xManagerCalls) {
    for (const auto& call : c.xPaths) {
      for (const std::vector<std::string>& p : call) {
        if (p.empty()) continue;
        std::string path;
        for (std::size_t n = 0; n < p.size(); ++n) path += (n ? "/" : "") + p[n];
        handOver(p.back(), "X manager " + c.id + " \u2190 " + ShortPath(path));
      }
    }
  }
  for (const CallsOutcome& c : outcome.contentCalls) {
    for (const ContentExpect& call : c.content) {
      for (const std::string& component : call.components) {
        handOver(component, "content highlighting of " + c.id + " \u2190 " + component);
      }
    }
  }
  return out;
}

Json ReportCalls::ItemJson(std::size_t step, std::size_t k, const HandedOver* handed) const {
  const Step& s = m_steps[step];
  const Item& f = s.items[k];
  const StepSpec& spec = m_scenario.steps[step];
  std::string outcome;
  const auto list = [&outcome](const char* what, std::size_t count, std::size_t first,
                               const auto& text) {
    if (count == 0) return;
    outcome +=
        (outcome.empty() ? "" : "; ") + std::string(what) + " " + std::to_string(count) + ": ";
    for (std::size_t p = 0; p < first; ++p) {
      if (p) outcome += ", ";
      outcome += text(p);
    }
    if (count > 3) outcome += ", ...";
  };
  list("published", f.published, std::min<std::size_t>(f.published, 3),
       [&](std::size_t p) { return s.texts.Get(f.firstPublished[p]); });
  if (handed != nullptr) {
    list("handed over", handed->count, handed->first.size(),
         [&](std::size_t p) { return std::string_view(handed->first[p]); });
  }
  if (outcome.empty()) {
    outcome = f.calls == 0 ? "no platform call, nothing published" : "nothing published";
  }
  Json g = Json::array();
  for (std::uint32_t group = f.firstGroup; group != kNoGroup; group = s.groups[group].next) {
    g.push_back(GroupJson(step, group));
  }
  // A long path shortened in the label is kept whole beside it (a path's
  // text is never empty).
  std::string label, whole;
  if (IsSelection(spec.member)) {
    label = ItemLabel(spec, k);
  } else {
    whole = PathText(spec.paths[k]);
    const std::string shortPath = ShortPath(whole);
    if (shortPath == whole) whole.clear();
    label = PathLabel(k, shortPath);
  }
  Json item{{"label", std::move(label)}, {"outcome", outcome}};
  if (!whole.empty()) item["path"] = std::move(whole);
  item["published"] = f.published;
  item["handedOver"] = handed != nullptr ? handed->count : 0;
  item["failed"] = static_cast<std::size_t>(f.failed);
  item["faults"] = static_cast<std::size_t>(f.faults);
  item["groups"] = std::move(g);
  ShowTexts(item);
  return item;
}

bool ReportCalls::ResultUnwritten(std::size_t step, const StepOutcome& outcome) const {
  // Said only when sure: every input item leads to an instance or a
  // reference, no fault changed a call, no content highlighter or X manager
  // answered for an editor, and the driver went on to the paths in the last
  // editor it prepared (a missing target set also gives E_FAIL, before any
  // path).
  if (outcome.exception || outcome.result != kFail) return false;
  for (const CallsOutcome& c : outcome.contentCalls) {
    if (!c.content.empty()) return false;
  }
  for (const CallsOutcome& c : outcome.xManagerCalls) {
    if (!c.xPaths.empty()) return false;
  }
  if (step >= m_instanceWay.size() || !m_instanceWay[step]) return false;
  const Step& s = m_steps[step];
  if (s.faulted || s.lastResolution <= s.lastEditor) return false;
  if (m_scenario.steps[step].member != Member::InRFLPEditor) return true;
  // The RFLP entry looks every path up before it hands the loaded ones to
  // the driver: the driver ran when an item was resolved twice.
  return s.resolvedTwice;
}

Json ReportCalls::StepCallsJson(std::size_t step) const {
  const Step& s = m_steps[step];
  Json out = Json::array();
  for (std::size_t g = 0; g < s.groups.size(); ++g) {
    if (s.groups[g].item < 0) out.push_back(GroupJson(step, g));
  }
  ShowTexts(out);
  return out;
}

std::size_t ReportCalls::Items(std::size_t step) const { return m_steps[step].items.size(); }
std::size_t ReportCalls::Calls(std::size_t step) const { return m_steps[step].calls; }

std::size_t ReportCalls::Held() const {
  std::size_t n = 0;
  for (const Step& s : m_steps) {
    for (const Group& g : s.groups) n += g.calls.size();
  }
  return n;
}

namespace {

// Where the page's data goes as it is made: into one value, or piece by
// piece into the page, never whole. Both take the same pieces in order.
class DataSink {
 public:
  virtual ~DataSink() = default;
  virtual void Head(Json members) = 0;      // the data's members before its steps
  virtual void StepHead(Json members) = 0;  // a step's members before its items
  virtual void Item(Json item) = 0;
  virtual void StepTail(Json members) = 0;  // the step's members after its items
  virtual void End() = 0;
};

// The page's data, step by step and item by item.
void WriteData(DataSink& sink, const std::string& file, const Scenario& scenario,
               const RunOutcome& run, const std::vector<Mismatch>& mismatches, ReportCalls& calls) {
  calls.FinishAll();
  IdleFaultLists idle = IdleFaultsOf(scenario, run);
  sink.Head(Json{{"file", Shown(file)},
                 {"description", Shown(scenario.description)},
                 {"auditClean", run.AuditClean()},
                 {"idleFaults", std::move(idle.scenario)},
                 {"callsPerStep", calls.Options().callsPerStep}});
  for (std::size_t i = 0; i < run.steps.size() && i < scenario.steps.size(); ++i) {
    sink.StepHead(StepHead(scenario, run, i, mismatches, idle, calls));
    const std::vector<ReportCalls::HandedOver> handed = calls.HandedOverTo(i, run.steps[i]);
    for (std::size_t k = 0; k < calls.Items(i); ++k) {
      sink.Item(calls.ItemJson(i, k, k < handed.size() ? &handed[k] : nullptr));
    }
    sink.StepTail(Json{{"stepCalls", calls.StepCallsJson(i)},
                       {"calls", calls.Calls(i)},
                       {"audit", Showing(run.steps[i].audit)}});
  }
  sink.End();
}

class JsonSink final : public DataSink {
 public:
  void Head(Json members) override {
    m_data = std::move(members);
    m_data["steps"] = Json::array();
  }
  void StepHead(Json members) override {
    members["items"] = Json::array();
    m_data["steps"].push_back(std::move(members));
  }
  void Item(Json item) override { m_data["steps"].back()["items"].push_back(std::move(item)); }
  void StepTail(Json members) override {
    Json& step = m_data["steps"].back();
    for (auto& m : members.items()) step[m.key()] = std::move(m.value());
  }
  void End() override {}
  Json Take() { return std::move(m_data); }

 private:
  Json m_data;
};

// A compact dump of an object is its members' dumps between braces, with
// "," and ":" and nothing else: written in pieces, the same bytes.
class PageSink final : public DataSink {
 public:
  explicit PageSink(std::ostream& out) : m_out(out) {}
  void Head(Json members) override {
    m_out << "{";
    Members(members, true);
    m_out << ",\"steps\":[";
  }
  void StepHead(Json members) override {
    m_out << (m_steps++ ? ",{" : "{");
    Members(members, true);
    m_out << ",\"items\":[";
    m_items = 0;
  }
  void Item(Json item) override { m_out << (m_items++ ? "," : "") << EmbeddedJson(item); }
  void StepTail(Json members) override {
    m_out << "]";
    Members(members, false);
    m_out << "}";
  }
  void End() override { m_out << "]}"; }

 private:
  void Members(const Json& members, bool first) {
    for (const auto& m : members.items()) {
      m_out << (first ? "" : ",") << EmbeddedJson(Json(m.key())) << ":" << EmbeddedJson(m.value());
      first = false;
    }
  }
  std::ostream& m_out;
  std::size_t m_steps = 0, m_items = 0;
};

}  // namespace

Json ReportData(const std::string& file, const Scenario& scenario, const RunOutcome& run,
                const std::vector<Mismatch>& mismatches, ReportCalls& calls) {
  JsonSink sink;
  WriteData(sink, file, scenario, run, mismatches, calls);
  return sink.Take();
}

Json ReportData(const std::string& file, const Scenario& scenario, const RunOutcome& run,
                const std::vector<Mismatch>& mismatches, const ReportOptions& options) {
  ReportCalls calls(scenario, options);
  for (std::size_t i = 0; i < run.steps.size() && i < scenario.steps.size(); ++i) {
    for (const TraceCall& c : run.steps[i].trace) calls.Add(i, TraceCall(c));
  }
  return ReportData(file, scenario, run, mismatches, calls);
}

std::string EmbeddedJson(const Json& data) {
  // Bytes that are not valid UTF-8 are replaced, where the library's default handling would throw
  // and leave no report.
  const std::string text = data.dump(-1, ' ', false, Json::error_handler_t::replace);
  // '<', '>' and '&' appear in JSON text only inside strings, where their
  // escapes mean the same: no "</script>" or "<!--" can end the data block.
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// A digest in base64, as a content security policy names it.
std::string Base64(const unsigned char (&digest)[32]) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  constexpr std::size_t n = sizeof digest;
  std::string out;
  for (std::size_t i = 0; i < n; i += 3) {
    const unsigned v = (digest[i] << 16) | ((i + 1 < n ? digest[i + 1] : 0) << 8) |
                       (i + 2 < n ? digest[i + 2] : 0);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < n ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < n ? kDigits[v & 63] : '=';
  }
  return out;
}

}  // namespace

namespace {

void PageHead(std::ostream& out) {
  // Only this page's own style and script may act: no other script, no
  // request of any kind (the report opens from disk and stays there).
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      << "script-src 'sha256-" << Base64(kReportScriptSha256) << "'; style-src 'sha256-"
      << Base64(kReportStyleSha256) << "'; base-uri 'none'; form-action 'none'\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << "<meta name=\"generator\" content=\"qorksrx-sim report\">\n"
      << "<title>qorksrx-sim report</title>\n"
      << "<style>" << kReportStyle << "</style>\n</head>\n<body>\n"
      << "<noscript><p>This report draws itself with the script it carries: open it with "
         "scripts allowed.</p></noscript>\n"
      << "<main id=\"report\"></main>\n"
      << "<script type=\"application/json\" id=\"report-data\">";
}

void PageTail(std::ostream& out) {
  out << "</script>\n"
      << "<script>" << kReportScript << "</script>\n</body>\n</html>\n";
}

}  // namespace

void WriteReport(std::ostream& out, const Json& data) {
  PageHead(out);
  out << EmbeddedJson(data);
  PageTail(out);
}

void WriteReport(std::ostream& out, const std::string& file, const Scenario& scenario,
                 const RunOutcome& run, const std::vector<Mismatch>& mismatches,
                 ReportCalls& calls) {
  PageHead(out);
  PageSink sink(out);
  WriteData(sink, file, scenario, run, mismatches, calls);
  PageTail(out);
}

}  // namespace sim
}  // namespace qorksrx
