#include "Report.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "ReportAssets.h"
#include "ScenarioReader.h"
#include "Text.h"

namespace qorksrx {
namespace sim {
namespace {

// The text between `open` and the last `close` of a journal entry's
// arguments ("session=<null>, id=Wheel, category=0, create=false" gives
// "Wheel" for "id=" and ", category="); the close is searched from the end,
// so that an id holding the separator still comes out whole.
bool Between(const std::string& args, const std::string& open, const std::string& close,
             std::string& out) {
  const std::size_t begin = args.find(open);
  if (begin == std::string::npos) return false;
  const std::size_t from = begin + open.size();
  const std::size_t end = close.empty() ? args.size() : args.rfind(close);
  if (end == std::string::npos || end < from) return false;
  out = args.substr(from, end - from);
  return true;
}

bool IsPublishing(const std::string& op) { return op == "AddElement" || op == "AddToHighlight"; }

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
  bool Any() const { return !flags.empty() || highlights != 0; }
};

// The runner's marks: "selected (flag F)" and "highlighted", with " xN"
// when the same path came N times.
NodeMarks ParseMarks(const std::vector<std::string>& marks) {
  NodeMarks out;
  for (const std::string& m : marks) {
    std::string base = m;
    int times = 1;
    const std::size_t x = m.rfind(" x");
    if (x != std::string::npos && x + 2 < m.size() &&
        m.find_first_not_of("0123456789", x + 2) == std::string::npos) {
      times = std::stoi(m.substr(x + 2));
      base = m.substr(0, x);
    }
    if (base == "highlighted") {
      out.highlights += times;
    } else if (base.rfind("selected (flag ", 0) == 0 && base.back() == ')') {
      const int flag = std::stoi(base.substr(15, base.size() - 16));
      out.flags.insert(out.flags.end(), static_cast<std::size_t>(times), flag);
    }
  }
  return out;
}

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
    const NodeMarks m = ParseMarks(e.node->marks);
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
    const NodeMarks m = ParseMarks(e.node->marks);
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
  std::vector<std::pair<std::string, NodeMarks>> byPath;
  std::unordered_map<std::string, std::size_t> index;
  for (const ReceivedExpect& r : s.received) {
    auto it = index.emplace(r.path, byPath.size()).first;
    if (it->second == byPath.size()) byPath.push_back({r.path, NodeMarks()});
    NodeMarks& m = byPath[it->second].second;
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
    if (c.fault->kind == FaultKind::Throw) return std::nullopt;
    return c.fault->result;
  }
  return c.result;
}

CallFacts Facts(const TraceCall& c) {
  const std::optional<std::int32_t> r = Returned(c);
  const bool raised = c.fault && c.fault->kind == FaultKind::Throw;
  return CallFacts{raised || (r && *r < 0 && *r != kNoInterface), c.fault.has_value()};
}

std::string ResultWithValue(std::int32_t hr) { return ResultText(hr); }

// [text, result or null, failed, fault or null]
Json CallJson(const TraceCall& c) {
  const CallFacts f = Facts(c);
  Json fault = nullptr;
  if (c.fault) {
    std::string text = std::string(FaultKindName(c.fault->kind));
    if (!c.fault->pointer.empty()) text += " at " + c.fault->pointer;
    if (c.fault->kind != FaultKind::Throw)
      text += ", made it return " + ResultWithValue(c.fault->result);
    fault = text;
  }
  // The call's text, a very long one shortened as the trace shortens it.
  TraceCall bare;
  bare.text = c.text;
  const std::optional<std::int32_t> r = Returned(c);
  Json result = r ? Json(ResultWithValue(*r)) : Json(nullptr);
  if (c.fault && c.fault->kind == FaultKind::Throw) result = "raised";
  return Json::array({TraceText(bare), std::move(result), f.failed ? 1 : 0, std::move(fault)});
}

std::string JoinedNames(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
  return out + "]";
}

}  // namespace

std::vector<std::string> InputItems(const StepSpec& step) {
  std::vector<std::string> out;
  switch (step.member) {
    case Member::SelectionList:
      for (std::size_t k = 0; k < step.objects.size(); ++k) {
        out.push_back("picked object " + std::to_string(k + 1) + ": " +
                      (step.objects[k].empty() ? std::string("null") : step.objects[k]));
      }
      break;
    case Member::SelectionObject:
      out.push_back("picked object: " + (step.object.empty() ? std::string("null") : step.object));
      break;
    case Member::InKSREditor:
    case Member::InRFLPEditor:
      for (std::size_t k = 0; k < step.paths.size(); ++k) {
        out.push_back("path " + std::to_string(k + 1) + ": " + ShortPath(PathText(step.paths[k])));
      }
      break;
  }
  return out;
}

namespace {

// The groups, and for each input item the identifiers whose resolution
// belongs to it (a path's leaf; what a picked object's conversion asked for).
std::vector<CallGroup> GroupCalls(const Scenario& scenario, const StepSpec& step,
                                  const std::vector<TraceCall>& calls,
                                  std::vector<std::unordered_set<std::string>>& leaves) {
  std::unordered_map<std::string, const ObjectSpec*> specs;
  for (const ObjectSpec& o : scenario.objects) specs.emplace(o.id, &o);

  // The picked objects, and for each input item the identifiers whose
  // resolution belongs to it.
  std::vector<Ref> picked;
  if (step.member == Member::SelectionList) picked = step.objects;
  if (step.member == Member::SelectionObject) picked.push_back(step.object);
  const bool selection =
      step.member == Member::SelectionList || step.member == Member::SelectionObject;
  leaves.assign(selection ? picked.size() : step.paths.size(), {});
  if (!selection) {
    for (std::size_t k = 0; k < step.paths.size(); ++k) {
      const PathSpec& p = step.paths[k];
      if (!p.null && !p.ids.empty())
        leaves[k].insert(p.ids.back().empty() ? "<null>" : p.ids.back());
    }
  }

  std::vector<CallGroup> out;
  auto start = [&out](int item, std::string label) {
    out.push_back(CallGroup{item, std::move(label), {}});
  };
  std::string editor;  // the editor being prepared or worked in
  if (step.member == Member::InKSREditor || step.member == Member::InRFLPEditor) {
    editor = step.editor;
  }
  bool converting = selection;
  int item = -1;           // the picked object being converted
  std::size_t cursor = 0;  // where the next resolution is looked for first
  std::vector<std::unordered_map<std::string, int>> passes(leaves.size());

  for (std::size_t i = 0; i < calls.size(); ++i) {
    const TraceCall& c = calls[i];
    const std::string& op = c.op;
    if (op == "GetCurrentLayout" || op == "GetWindowList") {
      converting = false;
      if (out.empty() || out.back().item != -1 || out.back().label != "the layout's windows") {
        start(-1, "the layout's windows");
      }
    } else if (op == "GetEditor" || op == "GetCurrentEditor") {
      converting = false;
      const ObjectSpec* window =
          op == "GetEditor" ? specs.count(c.target) ? specs[c.target] : nullptr : nullptr;
      if (window != nullptr && window->editor) {
        editor = *window->editor;
      } else if (op == "GetCurrentEditor" && scenario.currentEditor) {
        editor = *scenario.currentEditor;
      } else {
        editor.clear();
      }
      start(-1, op == "GetEditor"
                    ? "window " + c.target + (editor.empty() ? "" : ": editor " + editor)
                    : "the current editor" + (editor.empty() ? std::string() : ": " + editor));
    } else if (op == "GetProxySpaceByPLMID") {
      converting = false;
      std::string leaf;
      int match = -1;
      if (Between(c.args, ", id=", ", category=", leaf) ||
          Between(c.args, "id=", ", category=", leaf)) {
        // In input order from where the last one was found, round again
        // for a second pass over the same items.
        const std::size_t n = leaves.size();
        for (std::size_t d = 0; d < n && match < 0; ++d) {
          const std::size_t k = (cursor + d) % n;
          if (leaves[k].count(leaf) != 0) match = static_cast<int>(k);
        }
      }
      if (match >= 0) {
        cursor = static_cast<std::size_t>(match) + 1;
        const std::string where =
            editor.empty() ? std::string("resolution") : "in editor " + editor;
        const int pass = ++passes[static_cast<std::size_t>(match)][where];
        start(match, pass == 1 ? where : where + " (pass " + std::to_string(pass) + ")");
      } else {
        start(-1, "resolution of an identifier of no input item" +
                      (editor.empty() ? std::string() : " in editor " + editor));
      }
    } else if (converting) {
      // The next picked object of that name starts its conversion.
      for (std::size_t k = static_cast<std::size_t>(item + 1); k < picked.size(); ++k) {
        if (!picked[k].empty() && picked[k] == c.target) {
          item = static_cast<int>(k);
          start(item, "conversion to identifier paths");
          break;
        }
      }
      std::string component;
      if (item >= 0 && op == "GetPLMID" &&
          Between(c.args, "component=", ", withVersion=", component)) {
        leaves[static_cast<std::size_t>(item)].insert(component);
      }
    } else if (op == "DispatchChange" && !out.empty() && out.back().item >= 0) {
      start(-1, editor.empty() ? "the set's notification" : "editor " + editor + ": notification");
    }
    if (out.empty()) start(-1, "the call");
    out.back().calls.push_back(i);
  }
  return out;
}

}  // namespace

std::vector<CallGroup> GroupCalls(const Scenario& scenario, const StepSpec& step,
                                  const std::vector<TraceCall>& calls) {
  std::vector<std::unordered_set<std::string>> leaves;
  return GroupCalls(scenario, step, calls, leaves);
}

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
  const auto has = [](const std::vector<int>& list, const char* name) {
    return std::find(list.begin(), list.end(), InterfaceIndex(name)) != list.end();
  };
  return !has(o.withdraws, "PLMNavInstance") && !has(o.withdraws, "PLMNavReference") &&
         !has(o.offers, "PLMNavRepReference") && !has(o.offers, "PLMNavRepInstance");
}

// Whether the step's E_FAIL is the result's initial value, left as it was
// because only the way of instances and references ran, which never writes
// it. Said only when sure: every input item leads to an instance or a
// reference (null and empty paths are skipped), no fault changed a call, no
// content highlighter or X manager answered for an editor, and the driver
// went on to the paths in the last editor it prepared (a missing target set
// also gives E_FAIL, before any path).
using Specs = std::unordered_map<std::string, const ObjectSpec*>;

bool ResultUnwritten(const Specs& specs, const StepSpec& step, const StepOutcome& s,
                     const std::vector<CallGroup>& groups) {
  if (s.exception || s.result != kFail) return false;
  for (const CallsOutcome& c : s.contentCalls) {
    if (!c.content.empty()) return false;
  }
  for (const CallsOutcome& c : s.xManagerCalls) {
    if (!c.xPaths.empty()) return false;
  }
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
  if (leaves.empty()) return false;
  for (const Ref& id : leaves) {
    const auto it = specs.find(id);
    if (it == specs.end() || !TakesTheInstanceWay(*it->second)) return false;
  }
  std::size_t lastEditor = 0, lastResolution = 0;
  for (std::size_t i = 0; i < s.trace.size(); ++i) {
    const TraceCall& c = s.trace[i];
    if (c.fault) return false;
    if (c.op == "GetEditor" || c.op == "GetCurrentEditor") lastEditor = i + 1;
    if (c.op == "GetProxySpaceByPLMID") lastResolution = i + 1;
  }
  if (lastResolution <= lastEditor) return false;
  if (step.member != Member::InRFLPEditor) return true;
  // The RFLP entry looks every path up before it hands the loaded ones to
  // the driver: the driver ran when an item was resolved twice.
  std::vector<int> resolutions;
  for (const CallGroup& g : groups) {
    if (g.item < 0 || g.calls.empty() || s.trace[g.calls.front()].op != "GetProxySpaceByPLMID")
      continue;
    const std::size_t k = static_cast<std::size_t>(g.item);
    if (resolutions.size() <= k) resolutions.resize(k + 1, 0);
    if (++resolutions[k] >= 2) return true;
  }
  return false;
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

}  // namespace

Json ReportData(const std::string& file, const Scenario& scenario, const RunOutcome& run,
                const std::vector<Mismatch>& mismatches, const ReportOptions& options) {
  Specs specs;
  for (const ObjectSpec& o : scenario.objects) specs.emplace(o.id, &o);
  // The faults that changed no call: a step's go under it, whether or not
  // it expects anything; the scenario's own to the top of the page.
  std::vector<Json> stepIdle(scenario.steps.size(), Json::array());
  Json scenarioIdle = Json::array();
  for (const FaultUse& use : run.faults) {
    if (use.acted != 0) continue;
    Json f = IdleFaultJson(scenario, run, use);
    if (!use.step) {
      scenarioIdle.push_back(std::move(f));
    } else if (*use.step < stepIdle.size()) {
      stepIdle[*use.step].push_back(std::move(f));
    }
  }
  ShowTexts(scenarioIdle);
  Json steps = Json::array();
  for (std::size_t i = 0; i < run.steps.size() && i < scenario.steps.size(); ++i) {
    const StepSpec& spec = scenario.steps[i];
    const StepOutcome& s = run.steps[i];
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
    j["idleFaults"] = std::move(stepIdle[i]);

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
                        std::to_string(call.scope) + ", select " +
                        (call.select ? "true" : "false") + ")");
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

    // Input items and their calls.
    const std::vector<std::string> labels = InputItems(spec);
    const bool selection =
        spec.member == Member::SelectionList || spec.member == Member::SelectionObject;
    std::vector<std::unordered_set<std::string>> leaves;
    const std::vector<CallGroup> groups = GroupCalls(scenario, spec, s.trace, leaves);
    j["resultUnwritten"] = ResultUnwritten(specs, spec, s, groups);
    struct ItemFacts {
      std::vector<const CallGroup*> groups;
      std::size_t calls = 0, failed = 0, faults = 0;
      std::vector<std::string> published;
      std::vector<std::string> handedOver;  // to X managers and content highlighters
    };
    std::vector<ItemFacts> items(labels.size());
    std::vector<const CallGroup*> stepGroups;
    std::size_t stepCalls = 0;
    for (const CallGroup& g : groups) {
      if (g.item < 0 || static_cast<std::size_t>(g.item) >= items.size()) {
        stepGroups.push_back(&g);
        stepCalls += g.calls.size();
        continue;
      }
      ItemFacts& f = items[static_cast<std::size_t>(g.item)];
      f.groups.push_back(&g);
      f.calls += g.calls.size();
      for (std::size_t k : g.calls) {
        const TraceCall& c = s.trace[k];
        const CallFacts facts = Facts(c);
        f.failed += facts.failed ? 1 : 0;
        f.faults += facts.faulted ? 1 : 0;
        std::string element;
        if (IsPublishing(c.op) && Between(c.args, "element=[", "]", element)) {
          f.published.push_back(c.target + " \u2190 " + ShortPath(element));
        }
      }
    }
    // An X manager or a content highlighter takes the paths of every item
    // at once: each path goes to the items whose identifier is its leaf.
    std::unordered_map<std::string, std::vector<std::size_t>> byLeaf;  // filled when needed
    bool indexed = false;
    const auto handOver = [&](const std::string& leaf, const std::string& text) {
      if (!indexed) {
        indexed = true;
        for (std::size_t k = 0; k < items.size() && k < leaves.size(); ++k) {
          for (const std::string& l : leaves[k]) byLeaf[l].push_back(k);
        }
      }
      const auto it = byLeaf.find(leaf);
      if (it == byLeaf.end()) return;
      for (std::size_t k : it->second) items[k].handedOver.push_back(text);
    };
    for (const CallsOutcome& c : s.xManagerCalls) {
      for (const auto& call : c.xPaths) {
        for (const std::vector<std::string>& p : call) {
          if (p.empty()) continue;
          std::string path;
          for (std::size_t n = 0; n < p.size(); ++n) path += (n ? "/" : "") + p[n];
          handOver(p.back(), "X manager " + c.id + " \u2190 " + ShortPath(path));
        }
      }
    }
    for (const CallsOutcome& c : s.contentCalls) {
      for (const ContentExpect& call : c.content) {
        for (const std::string& component : call.components) {
          handOver(component, "content highlighting of " + c.id + " \u2190 " + component);
        }
      }
    }
    // Which items keep their calls on the page: those with a failed or
    // faulted call first, then the others in input order.
    std::vector<bool> kept(items.size(), false);
    std::size_t budget = options.callsPerStep > stepCalls ? options.callsPerStep - stepCalls : 0;
    for (int round = 0; round < 2; ++round) {
      for (std::size_t k = 0; k < items.size(); ++k) {
        const bool troubled = items[k].failed + items[k].faults != 0;
        if (kept[k] || (round == 0 && !troubled) || items[k].calls > budget) continue;
        kept[k] = true;
        budget -= items[k].calls;
      }
    }
    auto groupJson = [&s](const CallGroup& g, bool keep) {
      Json calls = nullptr;
      std::size_t failed = 0, faults = 0;
      if (keep) calls = Json::array();
      for (std::size_t k : g.calls) {
        const CallFacts facts = Facts(s.trace[k]);
        failed += facts.failed ? 1 : 0;
        faults += facts.faulted ? 1 : 0;
        if (keep) calls.push_back(CallJson(s.trace[k]));
      }
      return Json{{"label", g.label},
                  {"count", g.calls.size()},
                  {"failed", failed},
                  {"faults", faults},
                  {"calls", std::move(calls)}};
    };
    Json itemList = Json::array();
    for (std::size_t k = 0; k < items.size(); ++k) {
      const ItemFacts& f = items[k];
      std::string outcome;
      const auto list = [&outcome](const char* what, const std::vector<std::string>& texts) {
        if (texts.empty()) return;
        outcome += (outcome.empty() ? "" : "; ") + std::string(what) + " " +
                   std::to_string(texts.size()) + ": ";
        for (std::size_t p = 0; p < texts.size() && p < 3; ++p) {
          outcome += (p ? ", " : "") + texts[p];
        }
        if (texts.size() > 3) outcome += ", ...";
      };
      list("published", f.published);
      list("handed over", f.handedOver);
      if (outcome.empty()) {
        outcome = f.calls == 0 ? "no platform call, nothing published" : "nothing published";
      }
      Json g = Json::array();
      for (const CallGroup* group : f.groups) g.push_back(groupJson(*group, kept[k]));
      Json item{{"label", labels[k]}, {"outcome", outcome}};
      // A long path shortened in the label is kept whole beside it.
      if (!selection && k < spec.paths.size()) {
        std::string whole = PathText(spec.paths[k]);
        if (ShortPath(whole) != whole) item["path"] = std::move(whole);
      }
      item["published"] = f.published.size();
      item["handedOver"] = f.handedOver.size();
      item["failed"] = f.failed;
      item["faults"] = f.faults;
      item["groups"] = std::move(g);
      itemList.push_back(std::move(item));
    }
    j["items"] = std::move(itemList);
    Json stepList = Json::array();
    for (const CallGroup* g : stepGroups) stepList.push_back(groupJson(*g, true));
    j["stepCalls"] = std::move(stepList);
    j["calls"] = s.trace.size();
    j["audit"] = s.audit;
    ShowTexts(j);
    steps.push_back(std::move(j));
  }
  return Json{{"file", Shown(file)},
              {"description", Shown(scenario.description)},
              {"auditClean", run.AuditClean()},
              {"idleFaults", std::move(scenarioIdle)},
              {"callsPerStep", options.callsPerStep},
              {"steps", std::move(steps)}};
}

std::string EmbeddedJson(const Json& data) {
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

// A hexadecimal digest in base64, as a content security policy names it.
std::string HexToBase64(const std::string& hex) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const unsigned v = (bytes[i] << 16) | ((i + 1 < bytes.size() ? bytes[i + 1] : 0) << 8) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

}  // namespace

void WriteReport(std::ostream& out, const Json& data) {
  // Only this page's own style and script may act: no other script, no
  // request of any kind (the report opens from disk and stays there).
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      << "script-src 'sha256-" << HexToBase64(kReportScriptSha256) << "'; style-src 'sha256-"
      << HexToBase64(kReportStyleSha256) << "'; base-uri 'none'; form-action 'none'\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << "<meta name=\"generator\" content=\"qorksrx-sim report\">\n"
      << "<title>qorksrx-sim report</title>\n"
      << "<style>" << kReportStyle << "</style>\n</head>\n<body>\n"
      << "<noscript><p>This report draws itself with the script it carries: open it with "
         "scripts allowed.</p></noscript>\n"
      << "<main id=\"report\"></main>\n"
      << "<script type=\"application/json\" id=\"report-data\">" << EmbeddedJson(data)
      << "</script>\n"
      << "<script>" << kReportScript << "</script>\n</body>\n</html>\n";
}

}  // namespace sim
}  // namespace qorksrx
