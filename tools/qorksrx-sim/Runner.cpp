#include "Runner.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "JsonText.h"
#include "Members.h"
#include "QORKSRXManagerServices.h"
#include "ScenarioReader.h"
#include "Text.h"
#include "qorsim/ResultNames.h"
#include "qorsim/World.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qorksrx {
namespace sim {
namespace {

// A step of this many paths or objects or more gives the allocator's free
// pages back before it draws its pictures and gathers its sets: a smaller
// one has too little to give for the walk through the heap that it costs.
constexpr std::size_t kLargeStep = 4096;

// The call of a large step frees far more than it leaves, and glibc keeps
// those pages: what the step makes next would come on top of them. Elsewhere
// the allocator is left as it is.
void GiveBackFreePages() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

// Interface numbers from a scenario are cast straight to qorsim::Iface in Fill and Script. An
// entry added or removed before this one would shift their meaning without any other compile
// error.
static_assert(static_cast<int>(qorsim::Iface::KeloXManager) == 19,
              "InterfaceNames() follows qorsim::Iface");

// The world of one run, with the scenario's objects at hand.
class WorldRun {
 public:
  WorldRun(const Scenario& s, const LibraryMembers& members) : m_scenario(s), m_members(members) {}

  qorsim::World& World() { return m_world; }

  // Every fault's use, once the last step has run: the scenario's own
  // first (scripted first), then the steps' in order.
  std::vector<FaultUse> TakeFaultUses() {
    Settle(0, std::nullopt);
    m_rules.clear();
    return std::move(m_uses);
  }

  // The objects that could receive calls of each kind.
  void CountReceivers(RunOutcome& out) const {
    for (const qorsim::Object* o : m_objects) {
      out.contentHighlighters += o->Offers(qorsim::Iface::ContentHighlight) ? 1 : 0;
      out.xManagers += o->Offers(qorsim::Iface::KeloXManager) ? 1 : 0;
    }
  }

  void Build() {
    const std::size_t n = m_scenario.objects.size();
    m_objects.reserve(n);
    for (const ObjectSpec& o : m_scenario.objects) m_objects.push_back(&Make(o));
    for (std::size_t i = 0; i < n; ++i) Fill(m_scenario.objects[i], *m_objects[i]);
    // An instance names its reference; the reference lists its instances in
    // file order unless the file lists them itself.
    for (std::size_t i = 0; i < n; ++i) {
      const ObjectSpec& o = m_scenario.objects[i];
      if (!o.reference || o.reference->empty()) continue;
      const ObjectSpec* ref = SpecOf(*o.reference);
      if (o.kind == ObjectKind::Instance && (ref == nullptr || !ref->instances)) {
        Find(*o.reference)->links->instances.push_back(m_objects[i]);
      } else if (o.kind == ObjectKind::RepInstance && (ref == nullptr || !ref->repInstances)) {
        Find(*o.reference)->links->repInstances.push_back(m_objects[i]);
      }
    }
    if (m_scenario.currentEditor) m_world.SetCurrentEditor(Find(*m_scenario.currentEditor));
    if (m_scenario.currentLayout) m_world.SetCurrentLayout(Find(*m_scenario.currentLayout));
    for (const FaultSpec& f : m_scenario.faults) Script(f, std::nullopt);
    // Sets, by editor first, in file order.
    std::unordered_set<const qorsim::Object*> seen;
    for (std::size_t i = 0; i < n; ++i) {
      qorsim::Object& o = *m_objects[i];
      if (!IsEditorKind(m_scenario.objects[i].kind)) continue;
      for (qorsim::Object* set : {o.selectionSet, o.highlightSet}) {
        if (set != nullptr) {
          m_sets.push_back(SetRef{set, o.Name()});
          seen.insert(set);
        }
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      const ObjectSpec& s = m_scenario.objects[i];
      if (IsEditorKind(s.kind)) m_editors.push_back(m_objects[i]);
      // Only an object that offered one of these interfaces can be called
      // through it: a step looks at those alone, not at the whole world.
      if (Names(s, qorsim::Iface::ContentHighlight) || Names(s, qorsim::Iface::KeloXManager) ||
          m_objects[i]->Offers(qorsim::Iface::ContentHighlight) ||
          m_objects[i]->Offers(qorsim::Iface::KeloXManager)) {
        m_observed.push_back(m_objects[i]);
      }
    }
    for (const ObjectSpec& o : m_scenario.objects) {
      if (o.kind != ObjectKind::SelectionSet && o.kind != ObjectKind::HighlightSet) continue;
      qorsim::Object* set = Find(o.id);
      if (seen.insert(set).second) m_sets.push_back(SetRef{set, ""});
    }
    // Sets of editors whose own sets were replaced, and not named anywhere.
    for (std::size_t i = 0; i < n; ++i) {
      if (!IsEditorKind(m_scenario.objects[i].kind)) continue;
      for (const char* suffix : {".cso", ".hso"}) {
        qorsim::Object* set = Find(m_scenario.objects[i].id + suffix);
        if (seen.insert(set).second) m_sets.push_back(SetRef{set, ""});
      }
    }
    // The steps look at the world alone from here on.
    m_specIndex = decltype(m_specIndex)();
  }

  // With `onCall`, each call of the step goes there as soon as it is over
  // and the outcome's trace stays empty.
  StepOutcome Run(const StepSpec& step, bool trace,
                  const std::function<void(TraceCall&&)>& onCall = nullptr) {
    for (const SetRef& s : m_sets) s.set->record = qorsim::SetRecord();
    for (qorsim::Object* o : m_observed) {
      o->contentCalls.clear();
      o->xManagerCalls.clear();
    }
    const std::size_t index = m_steps++;
    if (step.clearFaults) {
      Settle(0, index);
      m_world.ClearFaults();
      m_rules.clear();
    }
    // The step's own faults go when it ends; the scenario's stay, with what
    // is left of their counts.
    const std::size_t lasting = m_world.ScriptedFaults();
    for (const FaultSpec& f : step.faults) Script(f, index);
    if (step.failCall) {
      m_world.FailCall(step.failCall->call, step.failCall->kind, step.failCall->result,
                       step.failCall->andAfter);
    }
    m_world.ClearJournal();
    m_world.SetJournaling(trace);
    if (trace && onCall) {
      m_world.SetJournalSink([&](qorsim::Call&& c) { onCall(ToTrace(step, std::move(c))); });
    }

    StepOutcome out;
    out.mode = step.mode;
    out.call = CallText(step);
    const long calls = m_world.CallCount();
    const long acted = Acted();
    try {
      out.result = Call(step);
    } catch (const qorsim::InjectedFault& e) {
      out.exception = true;
      out.exceptionText = e.what();
    } catch (const std::bad_alloc& e) {
      // What a fault of the allocation operator raises is the step's
      // outcome; anything else is the machine's memory running out, which
      // ends the run.
      if (Acted() == acted) throw;
      out.exception = true;
      out.exceptionText = e.what();
    } catch (const std::exception& e) {
      out.exception = true;
      out.exceptionText = e.what();
    }
    out.calls = m_world.CallCount() - calls;
    m_world.SetJournaling(false);
    Settle(lasting, std::nullopt);
    if (step.failCall) {
      m_uses.push_back(
          FaultUse{step.failCall->pointer, index, std::nullopt, m_world.FailCallActed()});
    }
    m_world.FlushJournal();
    m_world.SetJournalSink(nullptr);
    m_world.DropFaults(lasting);
    if (trace) Trace(step, out.trace);
    m_rules.resize(lasting);
    m_world.ClearJournal();

    // The pictures first: while one grows, the sets' outcomes do not exist
    // yet beside it.
    const bool large = step.paths.size() >= kLargeStep || step.objects.size() >= kLargeStep;
    if (large) GiveBackFreePages();
    Pictures(out);
    if (large) GiveBackFreePages();
    for (const SetRef& s : m_sets) {
      SetOutcome so;
      so.id = s.set->Name();
      so.editor = s.editor;
      so.highlight = s.set->GetKind() == qorsim::Kind::HighlightSet;
      so.received.reserve(s.set->record.received.size());
      for (const qorsim::Received& r : s.set->record.received) {
        so.received.push_back(ReceivedExpect{r.Path(), r.flag});
      }
      so.emptied = s.set->record.emptied;
      so.dispatched = s.set->record.dispatched;
      out.sets.push_back(std::move(so));
    }
    for (qorsim::Object* o : m_observed) {
      if (!o->contentCalls.empty()) {
        CallsOutcome c;
        c.id = o->Name();
        for (const qorsim::ContentCall& call : o->contentCalls) {
          c.content.push_back(ContentExpect{call.components, call.scope, call.select});
        }
        out.contentCalls.push_back(std::move(c));
      }
      if (!o->xManagerCalls.empty()) {
        CallsOutcome c;
        c.id = o->Name();
        for (const qorsim::XManagerCall& call : o->xManagerCalls) c.xPaths.push_back(call.paths);
        out.xManagerCalls.push_back(std::move(c));
      }
    }
    for (std::string& line : m_world.TakeAuditReport()) {
      if (m_reported.insert(line).second) out.audit.push_back(std::move(line));
    }
    out.scanned =
        2 * m_sets.size() + 2 * m_observed.size() + m_editors.size() + m_world.AuditScanned();
    return out;
  }

 private:
  // The editor's name is empty for a set that no editor holds at the end of Build; the report
  // shows such sets apart from the editors.
  struct SetRef {
    qorsim::Object* set;
    std::string editor;
  };

  // Runs while other objects may still be missing, so it looks none of them up; links are set
  // later by Fill. Build keeps the address of the object returned.
  qorsim::Object& Make(const ObjectSpec& o) {
    const std::string& id = o.id;
    switch (o.kind) {
      case ObjectKind::Plain:
        return m_world.Add(id);
      case ObjectKind::Component:
        return m_world.AddComponent(id);
      case ObjectKind::Reference:
        return m_world.AddReference(id);
      case ObjectKind::Instance:
        return m_world.AddInstance(id);
      case ObjectKind::RepReference:
        return m_world.AddRepReference(id);
      case ObjectKind::RepInstance:
        return m_world.AddRepInstance(id);
      case ObjectKind::ProductInstance:
        return m_world.AddProductInstance(id);
      case ObjectKind::PathAccess:
        return m_world.AddPathAccess(id);
      case ObjectKind::Occurrence:
        return m_world.AddOccurrence(id);
      case ObjectKind::Port:
        return m_world.AddPort(id);
      case ObjectKind::AdpType:
        return m_world.AddAdpType(id, o.package.value_or(""));
      case ObjectKind::TreeNode:
        return m_world.AddTreeNode(id, o.nodeType.value_or(0));
      case ObjectKind::Editor:
        return m_world.AddEditor(id);
      case ObjectKind::ObjectEditor:
        return m_world.AddObjectEditor(id);
      case ObjectKind::Window:
        return m_world.AddWindow(id, nullptr);
      case ObjectKind::Layout:
        return m_world.AddLayout(id);
      case ObjectKind::SelectionSet:
        return m_world.Add(id, qorsim::Kind::SelectionSet);
      case ObjectKind::HighlightSet:
        return m_world.Add(id, qorsim::Kind::HighlightSet);
    }
    return m_world.Add(id);
  }

  // An empty reference is the scenario's way to write null, and it gives a null pointer without
  // asking the world.
  qorsim::Object* Find(const Ref& id) const { return id.empty() ? nullptr : m_world.Find(id); }

  // Fills the index on first use. If two entries had the same name, the first one would be found,
  // since emplace does not replace.
  const ObjectSpec* SpecOf(const Ref& id) {
    if (m_specIndex.empty()) {
      for (const ObjectSpec& o : m_scenario.objects) m_specIndex.emplace(o.id, &o);
    }
    auto it = m_specIndex.find(id);
    return it == m_specIndex.end() ? nullptr : it->second;
  }

  // Null entries stay in the list at their places, so a scenario can put a null among an object's
  // children or instances.
  std::vector<qorsim::Object*> List(const std::vector<Ref>& ids) const {
    std::vector<qorsim::Object*> out;
    out.reserve(ids.size());
    for (const Ref& id : ids) out.push_back(Find(id));
    return out;
  }

  void Fill(const ObjectSpec& s, qorsim::Object& o) {
    for (const ObjectField& f : kObjectFields) {
      switch (f.type) {
        case FieldType::Interfaces:
          for (int i : s.*f.interfaces) (o.*f.worldInterface)(static_cast<qorsim::Iface>(i));
          break;
        case FieldType::Bool:
          if (s.*f.flag) f.worldFlag(o) = *(s.*f.flag);
          break;
        case FieldType::Result:
          if (s.*f.number) f.worldResult(o) = *(s.*f.number);
          break;
        case FieldType::Int:
          if (s.*f.number) f.worldInt(o) = *(s.*f.number);
          break;
        case FieldType::String:
          if (s.*f.text) f.worldString(o) = *(s.*f.text);
          break;
        case FieldType::Ref:
          if (s.*f.text) f.worldRef(o) = Find(*(s.*f.text));
          break;
        case FieldType::RefList:
          if (s.*f.list) f.worldList(o) = List(*(s.*f.list));
          break;
        case FieldType::Occurrences:
          if (s.*f.occurrences) {
            auto& byRoot = f.worldOccurrences(o);
            for (const auto& [root, list] : *(s.*f.occurrences)) byRoot[Find(root)] = List(list);
          }
          break;
      }
    }
  }

  void Script(const FaultSpec& f, std::optional<std::size_t> step) {
    std::optional<qorsim::Iface> through;
    if (f.through >= 0) through = static_cast<qorsim::Iface>(f.through);
    m_world.Script(f.op, Find(f.target), f.kind, f.result, f.times, through);
    m_rules.push_back(Rule{&f, m_uses.size()});
    m_uses.push_back(FaultUse{f.pointer, step, std::nullopt, 0});
  }

  // Calls changed so far by the faults now scripted.
  long Acted() const {
    long n = m_world.FailCallActed();
    for (std::size_t i = 0; i < m_rules.size(); ++i) n += m_world.FaultActed(i);
    return n;
  }

  // Takes what the faults scripted from the `from`-th on did, before they
  // go (removed by the step `clearedBy`, or at the step's end).
  void Settle(std::size_t from, std::optional<std::size_t> clearedBy) {
    for (std::size_t i = from; i < m_rules.size(); ++i) {
      FaultUse& use = m_uses[m_rules[i].use];
      use.acted = m_world.FaultActed(i);
      use.clearedBy = clearedBy;
    }
  }

  void Trace(const StepSpec& step, std::vector<TraceCall>& out) const {
    const std::vector<qorsim::Call>& journal = m_world.Journal();
    out.reserve(journal.size());
    for (const qorsim::Call& c : journal) {
      TraceCall t = Traced(step, c);
      t.op = c.op;
      t.target = c.target;
      t.args = c.args;
      out.push_back(std::move(t));
    }
  }

  TraceCall ToTrace(const StepSpec& step, qorsim::Call&& c) const {
    TraceCall t = Traced(step, c);
    t.op = std::move(c.op);
    t.target = std::move(c.target);
    t.args = std::move(c.args);
    return t;
  }

  // A trace entry's result and fault; the call itself is the caller's to
  // copy or move in (the journal's entries hold more than it keeps).
  TraceCall Traced(const StepSpec& step, const qorsim::Call& c) const {
    TraceCall t;
    if (c.result) t.result = *c.result;
    if (c.fault) {
      TraceCall::Fault f;
      const int rule = c.fault->rule;
      if (rule < 0) {
        f.pointer = step.failCall ? step.failCall->pointer : std::string();
        f.kind = step.failCall ? step.failCall->kind : qorsim::FaultKind::Fail;
      } else if (static_cast<std::size_t>(rule) < m_rules.size()) {
        f.pointer = m_rules[static_cast<std::size_t>(rule)].spec->pointer;
        f.kind = m_rules[static_cast<std::size_t>(rule)].spec->kind;
      }
      f.result = c.fault->hr;
      t.fault = std::move(f);
    }
    return t;
  }

  HRESULT Call(const StepSpec& step) {
    switch (step.member) {
      case Member::SelectionList: {
        QORListPtrQORBaseUnknown picked(0);
        for (const Ref& id : step.objects) {
          qorsim::Object* o = Find(id);
          // Each picked object is an item of the host's per-item check.
          if (o != nullptr) o->selectionItem = true;
          picked.Append(o ? o->Identity() : nullptr);
        }
        return m_members.selectionList(picked, *step.mode);
      }
      case Member::SelectionObject: {
        qorsim::Object* o = Find(step.object);
        if (o != nullptr) o->selectionItem = true;
        return m_members.selectionObject(o ? o->Identity() : nullptr, *step.mode);
      }
      case Member::InKSREditor:
      case Member::InRFLPEditor: {
        // The keys go before the call and the list after it: neither is
        // held while the call's results are gathered.
        const QORRawCollPV& paths = PathList(step);
        struct Freed {
          qorsim::World& world;
          const QORRawCollPV& list;
          ~Freed() { world.FreePathList(list); }
        } freed{m_world, paths};
        // Each path is likely to reach a set once: its records are sized
        // for them at the first.
        m_world.ExpectReceptions(step.paths.size());
        struct Unexpected {
          qorsim::World& world;
          ~Unexpected() { world.ExpectReceptions(0); }
        } unexpected{m_world};
        qorsim::Object* editor = Find(step.editor);
        QORBaseUnknown* e = editor ? editor->Identity() : nullptr;
        if (step.member == Member::InKSREditor) {
          return m_members.inKSREditor(e, paths, *step.mode);
        }
        return m_members.inRFLPEditor(e, paths);
      }
    }
    return E_FAIL;
  }

  const QORRawCollPV& PathList(const StepSpec& step) {
    std::vector<std::vector<std::uint64_t>> keys;
    std::vector<bool> nullPaths;
    keys.reserve(step.paths.size());
    nullPaths.reserve(step.paths.size());
    for (const PathSpec& p : step.paths) {
      keys.emplace_back();
      nullPaths.push_back(p.null);
      keys.back().reserve(p.ids.size());
      for (const Ref& id : p.ids) keys.back().push_back(id.empty() ? 0 : Find(id)->plmKey);
    }
    return m_world.MakeRawPathList(keys, nullPaths);
  }

  static std::string IdList(const std::vector<Ref>& ids) {
    std::string out = "[";
    // At most 8 names are written: of 10, the first 8 are followed by ", ... 10 in all".
    const std::size_t shown = std::min<std::size_t>(ids.size(), 8);
    for (std::size_t i = 0; i < shown; ++i) {
      out += (i ? ", " : "") + (ids[i].empty() ? std::string("null") : ids[i]);
    }
    if (shown < ids.size()) out += ", ... " + std::to_string(ids.size()) + " in all";
    return out + "]";
  }

  static std::string CallText(const StepSpec& step) {
    std::string out = MemberName(step.member);
    out += "(";
    switch (step.member) {
      case Member::SelectionList:
        out += IdList(step.objects);
        break;
      case Member::SelectionObject:
        out += step.object.empty() ? "null" : step.object;
        break;
      case Member::InKSREditor:
      case Member::InRFLPEditor: {
        out += (step.editor.empty() ? "null" : step.editor) + ", [";
        const std::size_t shown = std::min<std::size_t>(step.paths.size(), 8);
        for (std::size_t i = 0; i < shown; ++i) {
          const PathSpec& p = step.paths[i];
          out += i ? ", " : "";
          if (p.null) {
            out += "null";
          } else {
            std::string text;
            for (std::size_t j = 0; j < p.ids.size(); ++j) {
              text += (j ? "/" : "") + (p.ids[j].empty() ? std::string("<null>") : p.ids[j]);
            }
            // The text is empty only for a path without identifiers, since a null identifier adds
            // "<null>".
            out += text.empty() ? "<empty>" : ShortPath(text);
          }
        }
        if (shown < step.paths.size()) {
          out += ", ... " + std::to_string(step.paths.size()) + " paths in all";
        }
        out += "]";
        break;
      }
    }
    // The mode is written whenever the step has one, whether or not the member called takes it.
    if (step.mode) out += ", " + ModeText(*step.mode);
    return out + ")";
  }

  // ---- tree pictures

  // The picture while it grows: nodes by number (0 holds the tops, and is
  // nobody's child), each linked to its first and last child and its next
  // sibling, and one index of every node's children by name. The nodes sit
  // in a deque: no spare half, no copy as they grow, and those drawn go from
  // its front while the picture is drawn. Names are the world's own strings
  // (the sets' records hold views of them), which outlive the picture; a
  // node's marks are counted as they come. A large tree costs a node and an
  // index entry a node.
  struct Node {
    std::string_view name;
    int nodeType = -1;
    // 0: none; lastKid is kDrawn once the node is drawn.
    std::uint32_t firstKid = 0, lastKid = 0, next = 0;
    Marks marks;
  };
  static constexpr std::uint32_t kDrawn = UINT32_MAX;
  struct ChildKey {
    std::uint32_t parent;
    std::string_view name;
    bool operator==(const ChildKey& o) const { return parent == o.parent && name == o.name; }
  };
  struct ChildHash {
    std::size_t operator()(const ChildKey& k) const {
      return std::hash<std::string_view>()(k.name) * 31 + k.parent;
    }
  };

  std::uint32_t Child(std::uint32_t parent, std::string_view name) {
    const auto at = static_cast<std::uint32_t>(m_nodes.size());
    auto it = m_childIndex.emplace(ChildKey{parent, name}, at);
    if (!it.second) return it.first->second;
    m_nodes.push_back(Node{name, -1, 0, 0, 0, {}});
    Node& p = m_nodes[parent];
    (p.firstKid == 0 ? p.firstKid : m_nodes[p.lastKid].next) = at;
    p.lastKid = at;
    return at;
  }

  // A name that this picture makes itself.
  std::string_view Made(std::string text) {
    m_madeNames.push_back(std::move(text));
    return m_madeNames.back();
  }

  // The declared tree under a tree node; a node already on the way down
  // (a cycle) is not entered again.
  void Grow(qorsim::Object& o, std::uint32_t t, std::unordered_set<const qorsim::Object*>& onPath,
            int depth) {
    if (!o.Offers(qorsim::Iface::TreeNode)) return;
    m_nodes[t].nodeType = o.nodeType;
    if (!o.hasChildrenList || !onPath.insert(&o).second) return;
    if (depth + 1 >= kPictureDepth) {
      bool more = false;
      for (qorsim::Object* c : o.children) more = more || c != nullptr;
      if (more) Child(t, "... deeper levels not drawn");
      onPath.erase(&o);
      return;
    }
    for (qorsim::Object* c : o.children) {
      // Children shared between nodes make a tree larger than the world: the
      // picture stops growing at a budget.
      if (c == nullptr || m_budget == 0) continue;
      --m_budget;
      Grow(*c, Child(t, c->Name()), onPath, depth + 1);
    }
    onPath.erase(&o);
  }

  // A path received by the node, with AddElement's flag (-1: highlighted).
  static void Mark(Node& n, int flag) { n.marks.Add(flag); }

  Node& At(std::uint32_t t) { return m_nodes[t - m_firstNode]; }

  std::size_t Kids(std::uint32_t t) {
    std::size_t n = 0;
    for (std::uint32_t k = At(t).firstKid; k != 0; k = At(k).next) ++n;
    return n;
  }

  // The node is drawn (it may go at once): the drawn nodes at the deque's
  // front go.
  void Drawn(std::uint32_t t) {
    At(t).lastKid = kDrawn;
    while (!m_nodes.empty() && m_nodes.front().lastKid == kDrawn) {
      m_nodes.pop_front();
      ++m_firstNode;
    }
  }

  // A node is drawn before its children (which come after it in the deque),
  // so that the deque empties from its front as the picture is drawn.
  PictureNode ToPicture(std::uint32_t t) {
    Node& n = At(t);
    PictureNode out{std::string(n.name), n.nodeType, std::move(n.marks), {}};
    out.children.reserve(Kids(t));
    std::uint32_t k = n.firstKid;
    Drawn(t);
    while (k != 0) {
      const std::uint32_t next = At(k).next;
      out.children.push_back(ToPicture(k));
      k = next;
    }
    return out;
  }

  void Pictures(StepOutcome& out) {
    for (qorsim::Object* e : m_editors) {
      qorsim::Object& editor = *e;
      if (editor.rootChain.empty() || editor.rootChain.front() == nullptr ||
          !editor.rootChain.front()->Offers(qorsim::Iface::TreeNode)) {
        continue;
      }
      // Tops: the editor's root, then the first object of any other path.
      m_nodes.assign(1, Node());
      m_firstNode = 0;
      qorsim::Object& rootObject = *editor.rootChain.front();
      std::unordered_set<const qorsim::Object*> onPath;
      m_budget = 2 * m_objects.size() + 64;
      Grow(rootObject, Child(0, rootObject.Name()), onPath, 0);
      for (qorsim::Object* set : {editor.selectionSet, editor.highlightSet}) {
        if (set == nullptr) continue;
        for (const qorsim::Received& r : set->record.received) {
          if (r.chain.empty()) continue;
          std::uint32_t t = Child(0, r.chain.front());
          const std::size_t n = r.chain.size();
          const std::size_t depth = static_cast<std::size_t>(kPictureDepth);
          // A path too long to draw whole: its first levels, what is left
          // out, its end.
          const std::size_t head = n > depth ? depth - 2 : n;
          for (std::size_t k = 1; k < head; ++k) t = Child(t, r.chain[k]);
          if (n > depth) {
            t = Child(t, Made("... " + std::to_string(n - head - 1) + " levels ..."));
            t = Child(t, r.chain.back());
          }
          Mark(m_nodes[t], r.flag);
        }
      }
      m_childIndex = decltype(m_childIndex)();
      TreePicture picture;
      picture.editor = editor.Name();
      picture.roots.reserve(Kids(0));
      std::uint32_t top = At(0).firstKid;
      Drawn(0);
      while (top != 0) {
        const std::uint32_t next = At(top).next;
        picture.roots.push_back(ToPicture(top));
        top = next;
      }
      out.trees.push_back(std::move(picture));
      m_nodes = std::deque<Node>();
      m_madeNames.clear();
    }
  }

  static bool Names(const ObjectSpec& s, qorsim::Iface iface) {
    const int i = static_cast<int>(iface);
    return std::find(s.offers.begin(), s.offers.end(), i) != s.offers.end() ||
           std::find(s.withdraws.begin(), s.withdraws.end(), i) != s.withdraws.end();
  }

  const Scenario& m_scenario;
  const LibraryMembers& m_members;
  qorsim::World m_world;
  std::vector<qorsim::Object*> m_objects;
  std::vector<qorsim::Object*> m_editors;   // in file order
  std::vector<qorsim::Object*> m_observed;  // what may receive content or X manager calls
  std::vector<SetRef> m_sets;
  std::unordered_map<std::string, const ObjectSpec*> m_specIndex;
  std::unordered_set<std::string> m_reported;
  std::size_t m_budget = 0;
  std::deque<Node> m_nodes;
  std::uint32_t m_firstNode = 0;  // the number of the deque's front node
  std::unordered_map<ChildKey, std::uint32_t, ChildHash> m_childIndex;
  std::deque<std::string> m_madeNames;
  std::size_t m_steps = 0;  // steps run
  // The scenario's faults scripted on the world, in the world's order, each
  // with its entry in m_uses.
  struct Rule {
    const FaultSpec* spec;
    std::size_t use;
  };
  std::vector<Rule> m_rules;
  std::vector<FaultUse> m_uses;  // in the order scripted
};

// Shortens by number of entries, so a message about a long list stays readable; DifferenceText
// then names the entry that matters, even if it was cut here.
std::string Joined(const std::vector<std::string>& items, std::size_t limit = 20) {
  std::string out = "[";
  const std::size_t shown = std::min(items.size(), limit);
  for (std::size_t i = 0; i < shown; ++i) out += (i ? ", " : "") + items[i];
  if (shown < items.size()) out += ", ... " + std::to_string(items.size()) + " in all";
  return out + "]";
}

std::string ReceivedList(const std::vector<ReceivedExpect>& r) {
  std::vector<std::string> items;
  items.reserve(r.size());
  for (const ReceivedExpect& e : r) items.push_back(ReceivedText(e));
  return Joined(items);
}

std::string ContentText(const ContentExpect& c) {
  return "HighlightContent(" + Joined(c.components) + ", scope " + std::to_string(c.scope) +
         ", select " + (c.select ? "true" : "false") + ")";
}

std::string XPathsText(const std::vector<std::vector<std::string>>& paths) {
  std::vector<std::string> items;
  for (const auto& p : paths) items.push_back(Joined(p));
  return "HighlightPLMIDPaths(" + Joined(items) + ")";
}

// Where two lists first differ: the index, or the shorter one's size.
template <class T>
std::size_t FirstDifference(const std::vector<T>& a, const std::vector<T>& b) {
  // For equal lists this is their size, an index into neither. The callers ask only after finding
  // the lists unequal, so at least one of them has an entry there.
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

// "entry N: expected X, got Y" for the first differing entry (1-based), an
// entry that one list lacks shown as "nothing".
template <class T, class Text>
std::string DifferenceText(const std::vector<T>& want, const std::vector<T>& got, std::size_t i,
                           Text text) {
  // With A, B expected and only A received, the index is 1 and the text reads "first difference at
  // entry 2 of 2 expected, 1 got: expected B, got nothing".
  return "first difference at entry " + std::to_string(i + 1) + " of " +
         std::to_string(want.size()) + " expected, " + std::to_string(got.size()) +
         " got: expected " + (i < want.size() ? text(want[i]) : std::string("nothing")) + ", got " +
         (i < got.size() ? text(got[i]) : std::string("nothing"));
}

// A null `want` means that the step lists its sets but not this one. It is then held to have
// received nothing and to have been neither emptied nor dispatched, so an unexpected change is
// reported too.
void CompareSet(std::size_t step, const std::string& pointer, const SetOutcome& got,
                const SetExpect* want, std::vector<Mismatch>& out) {
  const std::vector<ReceivedExpect> none;
  const std::vector<ReceivedExpect>& received = want ? want->received : none;
  const int emptied = want ? want->emptied : 0;
  const int dispatched = want ? want->dispatched : 0;
  const std::string who = "set \"" + got.id + "\"" + (want ? "" : " (not listed: untouched)");
  if (got.received != received) {
    // If the received list is the longer one and agrees up to the end of the expected one, the
    // index has no entry in the file, and the mismatch points to the set instead.
    const std::size_t i = FirstDifference(received, got.received);
    // The place of the first differing entry, when the file has it.
    const std::string at =
        want && i < received.size() ? PointerAppend(want->pointer + "/received", i) : pointer;
    out.push_back({step, at,
                   who + " received: expected " + ReceivedList(received) + ", got " +
                       ReceivedList(got.received) + "; " +
                       DifferenceText(received, got.received, i, ReceivedText)});
  }
  if (got.emptied != emptied) {
    out.push_back({step, pointer,
                   who + " emptied: expected " + std::to_string(emptied) + ", got " +
                       std::to_string(got.emptied)});
  }
  if (got.dispatched != dispatched) {
    out.push_back({step, pointer,
                   who + " dispatched: expected " + std::to_string(dispatched) + ", got " +
                       std::to_string(got.dispatched)});
  }
}

template <class Text, class Items>
void CompareCalls(std::size_t step, const std::string& pointer, const char* what,
                  const std::vector<CallsOutcome>& got, const std::vector<CallsExpect>& want,
                  Items items, Text text, std::vector<Mismatch>& out) {
  // Serves expected and received calls alike, so both sides of a message are worded the same.
  auto render = [&](const auto& calls) {
    std::vector<std::string> t;
    for (const auto& c : calls) t.push_back(text(c));
    return Joined(t);
  };
  std::unordered_set<std::string> listed;
  for (const CallsExpect& w : want) {
    listed.insert(w.id);
    const CallsOutcome* g = nullptr;
    for (const CallsOutcome& c : got) g = c.id == w.id ? &c : g;
    const auto& wantItems = items(w);
    using List = std::decay_t<decltype(wantItems)>;
    // Stands in for an object that got no calls. It is declared here because `gotItems` may refer
    // to it until the end of this round.
    const List empty;
    const List& gotItems = g ? items(*g) : empty;
    if (gotItems != wantItems) {
      const std::size_t i = FirstDifference(wantItems, gotItems);
      out.push_back({step, i < wantItems.size() ? PointerAppend(w.pointer, i) : w.pointer,
                     std::string(what) + " of \"" + w.id + "\": expected " + render(wantItems) +
                         ", got " + render(gotItems) + "; " +
                         DifferenceText(wantItems, gotItems, i, text)});
    }
  }
  // The other direction: an object that got calls and is not listed is a mismatch as well, so a
  // list in the scenario has to be complete.
  for (const CallsOutcome& g : got) {
    if (listed.count(g.id) != 0) continue;
    out.push_back({step, pointer,
                   std::string(what) + " of \"" + g.id +
                       "\" (not listed: none): expected [], got " + render(items(g))});
  }
}

}  // namespace

RunOutcome RunScenario(const Scenario& scenario, const RunOptions& options) {
  RunOutcome out;
  if (options.progress) options.progress(0, scenario.steps.size());
  const LibraryMembers linked = LinkedMembers();
  WorldRun run(scenario, options.members ? *options.members : linked);
  run.Build();
  if (options.dropObjects) std::vector<ObjectSpec>().swap(*options.dropObjects);
  if (options.itemCheck) run.World().SetItemCheck(true);
  if (options.afterBuild) options.afterBuild(run.World());
  run.CountReceivers(out);
  for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
    if (options.progress) options.progress(i + 1, scenario.steps.size());
    std::function<void(TraceCall &&)> onCall;
    if (options.onCall) onCall = [&](TraceCall&& c) { options.onCall(i, std::move(c)); };
    const auto start = std::chrono::steady_clock::now();
    StepOutcome step = run.Run(scenario.steps[i], options.trace, onCall);
    step.duration = std::chrono::steady_clock::now() - start;
    out.steps.push_back(std::move(step));
  }
  out.faults = run.TakeFaultUses();
  return out;
}

std::vector<Mismatch> Compare(const Scenario& scenario, const RunOutcome& outcome) {
  std::vector<Mismatch> out;
  for (std::size_t i = 0; i < scenario.steps.size() && i < outcome.steps.size(); ++i) {
    const StepSpec& step = scenario.steps[i];
    const StepOutcome& got = outcome.steps[i];
    // A step without expectations is passed over here; Judge counts it as unchecked.
    if (!step.expect) continue;
    const Expect& x = *step.expect;
    const std::string gotResult =
        got.exception ? "exception (" + got.exceptionText + ")" : ResultText(got.result);
    if (x.exception && !got.exception) {
      out.push_back({i, x.resultPointer, "result: expected an exception, got " + gotResult});
    } else if (x.result && (got.exception || got.result != *x.result)) {
      out.push_back(
          {i, x.resultPointer, "result: expected " + ResultText(*x.result) + ", got " + gotResult});
    }
    // Sets, content calls and X manager calls are each compared only if the step mentions them, so
    // leaving one out means "not checked" and an empty list means "none".
    if (x.sets) {
      for (const SetOutcome& s : got.sets) {
        const SetExpect* want = nullptr;
        for (const SetExpect& w : *x.sets) want = w.id == s.id ? &w : want;
        CompareSet(i, want ? want->pointer : x.pointer + "/sets", s, want, out);
      }
    }
    if (x.contentCalls) {
      CompareCalls(
          i, x.pointer + "/contentCalls", "content highlight calls", got.contentCalls,
          *x.contentCalls,
          [](const auto& c) -> const std::vector<ContentExpect>& { return c.content; }, ContentText,
          out);
    }
    if (x.xManagerCalls) {
      CompareCalls(
          i, x.pointer + "/xManagerCalls", "X manager calls", got.xManagerCalls, *x.xManagerCalls,
          [](const auto& c) -> const std::vector<std::vector<std::vector<std::string>>>& {
            return c.xPaths;
          },
          XPathsText, out);
    }
  }
  return out;
}

Marks::Marks(const Marks& other) : m_size(other.m_size) {
  if (m_size > 1) {
    m_store.many = new Count[m_size];
    std::copy(other.m_store.many, other.m_store.many + m_size, m_store.many);
  } else {
    m_store.one = other.m_store.one;
  }
}

Marks::~Marks() {
  if (m_size > 1) delete[] m_store.many;
}

void Marks::Add(int flag) {
  flag = flag < 0 ? -1 : flag;
  Count* counts = m_size > 1 ? m_store.many : &m_store.one;
  for (std::uint32_t i = 0; i < m_size; ++i) {
    if (counts[i].flag == flag) {
      ++counts[i].count;
      return;
    }
  }
  if (m_size == 0) {
    m_store.one = Count{flag, 1};
  } else {
    // A node has a mark or two: the block is sized to them.
    auto* more = new Count[m_size + 1];
    std::copy(counts, counts + m_size, more);
    more[m_size] = Count{flag, 1};
    if (m_size > 1) delete[] m_store.many;
    m_store.many = more;
  }
  ++m_size;
}

std::string ResultText(std::int32_t hr) {
  for (const qorsim::ResultNameEntry& r : qorsim::kResultNames) {
    if (r.value != static_cast<std::uint32_t>(hr)) continue;
    if (hr == 0) return r.name;
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    return std::string(r.name) + " (" + buf + ")";
  }
  // A result without a name is shown by its value alone.
  return ResultName(hr);
}

std::string ModeText(int mode) {
  switch (mode) {
    case 1:
      return "mode 1 XHighlightSelect";
    case 2:
      return "mode 2 XHighlightOnly";
    case 3:
      return "mode 3 XHighlightSelectInstances";
    default:
      return "mode " + std::to_string(mode) + " (as XHighlightSelect)";
  }
}

std::string ReceivedText(const ReceivedExpect& r) {
  const std::string path = ShortPath(r.path);
  return r.flag < 0 ? path : path + " (flag " + std::to_string(r.flag) + ")";
}

std::string MarkText(const PictureMark& mark) {
  std::string text = mark.highlight ? std::string("highlighted")
                                    : "selected (flag " + std::to_string(mark.flag) + ")";
  if (mark.count > 1) text += " x" + std::to_string(mark.count);
  return text;
}

std::string CallText(const TraceCall& call) {
  return call.target + "." + call.op + "(" + qorsim::ArgsText(call.args) + ")";
}

std::string ShortCallText(const TraceCall& call) {
  // Arguments can hold whole paths: a long call keeps its two ends.
  constexpr std::size_t kHead = 160, kTail = 80;
  std::string out = CallText(call);
  if (out.size() > kHead + kTail + 40) {
    // Cut between UTF-8 sequences, never inside one.
    std::size_t head = kHead, tail = out.size() - kTail;
    while (head > 0 && (static_cast<unsigned char>(out[head]) & 0xC0) == 0x80) --head;
    while (tail < out.size() && (static_cast<unsigned char>(out[tail]) & 0xC0) == 0x80) ++tail;
    out = out.substr(0, head) + " ... " + std::to_string(tail - head) + " characters ..." +
          out.substr(tail);
  }
  return out;
}

std::string TraceText(const TraceCall& call) {
  std::string out = ShortCallText(call);
  if (call.fault) {
    out += call.fault->kind == qorsim::FaultKind::Throw ? std::string(" -> raised")
                                                        : " -> " + ResultText(call.fault->result);
    out += "  <- fault " + (call.fault->pointer.empty() ? "?" : call.fault->pointer) + " (" +
           FaultKindName(call.fault->kind) + ")";
  } else if (call.result) {
    out += " -> " + ResultText(*call.result);
  }
  return out;
}

namespace {

// Whether an expectation compares anything in this run: one of no calls
// where nothing could receive them compares nothing, nor does one of
// untouched sets in a world without sets.
bool Compares(const Expect& x, const StepOutcome& got, const RunOutcome& run) {
  return x.result || x.exception || (x.sets && !got.sets.empty()) ||
         (x.contentCalls && run.contentHighlighters != 0) ||
         (x.xManagerCalls && run.xManagers != 0);
}

std::string Calls(long n) {
  return std::to_string(n) + (n == 1 ? " platform call" : " platform calls");
}

}  // namespace

const FaultSpec* FaultOf(const Scenario& scenario, const FaultUse& use) {
  const std::vector<FaultSpec>& faults =
      use.step ? scenario.steps[*use.step].faults : scenario.faults;
  for (const FaultSpec& f : faults) {
    if (f.pointer == use.pointer) return &f;
  }
  return nullptr;
}

std::vector<Mismatch> IdleFaults(const Scenario& scenario, const RunOutcome& outcome) {
  std::vector<Mismatch> out;
  for (const FaultUse& use : outcome.faults) {
    if (use.acted != 0) continue;
    Mismatch m{use.step.value_or(Mismatch::kNoStep), use.pointer, "", Mismatch::IdleFault};
    const StepSpec* step = use.step ? &scenario.steps[*use.step] : nullptr;
    const std::string when = use.step        ? "in step " + std::to_string(*use.step + 1)
                             : use.clearedBy ? "before step " + std::to_string(*use.clearedBy + 1) +
                                                   " cleared the faults"
                                             : "in the whole run";
    if (step != nullptr && step->failCall && step->failCall->pointer == use.pointer) {
      const long made = *use.step < outcome.steps.size() ? outcome.steps[*use.step].calls : 0;
      m.message = "failCall never acted: call " + std::to_string(step->failCall->call) +
                  " never came (the step made " + Calls(made) + ")";
    } else if (const FaultSpec* f = FaultOf(scenario, use)) {
      std::string aim =
          f->op + (f->target.empty() ? " on any object" : " on \"" + f->target + "\"");
      if (f->through >= 0) {
        aim += ", through " + InterfaceNames()[static_cast<std::size_t>(f->through)];
      }
      m.message = "fault never acted: it changed no call (" + aim + ") " + when;
    } else {
      m.message = "fault never acted " + when;
    }
    out.push_back(std::move(m));
  }
  return out;
}

Verdict Judge(const Scenario& scenario, const RunOutcome& outcome) {
  Verdict v;
  v.steps = scenario.steps.size();
  for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
    const StepSpec& s = scenario.steps[i];
    const std::size_t checkedBefore = v.checked;
    if (s.expect && i < outcome.steps.size() && Compares(*s.expect, outcome.steps[i], outcome)) {
      ++v.checked;
    } else {
      ++v.unchecked;
    }
    v.stepChecked.push_back(v.checked != checkedBefore);
  }
  v.mismatches = Compare(scenario, outcome);
  std::vector<Mismatch> idle = IdleFaults(scenario, outcome);
  v.idleFaults = idle.size();
  for (Mismatch& m : idle) v.mismatches.push_back(std::move(m));
  v.auditClean = outcome.AuditClean();
  if (!v.mismatches.empty() || !v.auditClean) {
    v.kind = Verdict::Fail;
  } else if (v.checked == 0) {
    v.kind = Verdict::NoExpectations;
  }
  return v;
}

const char* VerdictName(Verdict::Kind kind) {
  switch (kind) {
    case Verdict::Pass:
      return "PASS";
    case Verdict::Fail:
      return "FAIL";
    case Verdict::NoExpectations:
      return "NO EXPECTATIONS";
  }
  return "";
}

}  // namespace sim
}  // namespace qorksrx
