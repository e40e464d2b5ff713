// Worlds and their objects: building, journal, faults and audit.
#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "Internals.h"
#include "PathImpl.h"

namespace qorsim {
namespace {

thread_local World* t_current = nullptr;
thread_local int t_inHostCall = 0;
thread_local int t_hostOwned = 0;

}  // namespace

InHostCall::InHostCall() { ++t_inHostCall; }
InHostCall::~InHostCall() { --t_inHostCall; }
bool InHostCall::Active() { return t_inHostCall > 0; }
HostOwned::HostOwned() { ++t_hostOwned; }
HostOwned::~HostOwned() { --t_hostOwned; }
bool HostOwned::Active() { return t_hostOwned > 0; }

struct Object::Facets {
  std::unique_ptr<FacetBase> identity;
  std::array<std::unique_ptr<FacetBase>, kIfaceCount> byIface;
  std::bitset<kIfaceCount> offered;
  std::unique_ptr<QORListPtrQORFrmWindow> windowList;
  std::size_t pathCursor = 0;
  std::vector<QORPathElement*> holds;  // what a set keeps
};

// ---- Received, SetRecord

std::string Received::Path() const {
  std::string out;
  for (const std::string& n : chain) out += (out.empty() ? "" : "/") + n;
  return out;
}

std::vector<std::string> SetRecord::Paths() const {
  std::vector<std::string> out;
  for (const Received& r : received) out.push_back(r.Path());
  return out;
}

// ---- Object

Object::Object(World* world, std::string name, Kind kind)
    : m_world(world), m_name(std::move(name)), m_kind(kind), m_facets(new Facets) {}

Object::~Object() = default;

Object& Object::Offer(Iface iface) {
  const auto i = static_cast<std::size_t>(iface);
  if (!m_facets->byIface[i]) {
    m_facets->byIface[i] = Internals::MakeFacet(*this, iface);
    Internals::StateOf(*m_world).facets[m_facets->byIface[i]->Base()] = m_facets->byIface[i].get();
  }
  m_facets->offered.set(i);
  return *this;
}

Object& Object::Withdraw(Iface iface) {
  m_facets->offered.reset(static_cast<std::size_t>(iface));
  return *this;
}

bool Object::Offers(Iface iface) const {
  return m_facets->offered.test(static_cast<std::size_t>(iface));
}

QORBaseUnknown* Object::Identity() { return Internals::LendIdentity(this); }
QORBaseUnknown* Object::Lend(Iface iface) {
  FacetBase* f = Internals::FacetOf(*this, iface);
  if (f == nullptr) return nullptr;
  f->lent = true;
  return f->Base();
}
QORBaseUnknown* Object::LendRaw(Iface iface) { return Lend(iface); }

QORPLMID Object::MakePLMID() const {
  QORPLMID id;
  Internals::SetKey(id, plmKey);
  return id;
}

// ---- Internals

World* Internals::Current() { return t_current; }
World::State* Internals::CurrentState() { return t_current ? t_current->m_state.get() : nullptr; }

FacetBase* Internals::Identity(Object& o) { return o.m_facets->identity.get(); }

FacetBase* Internals::FacetOf(Object& o, Iface iface) {
  const auto i = static_cast<std::size_t>(iface);
  return o.m_facets->offered.test(i) ? o.m_facets->byIface[i].get() : nullptr;
}

FacetBase* Internals::Resolve(const QORBaseUnknown* p) {
  World::State* s = CurrentState();
  if (s == nullptr || p == nullptr) return nullptr;
  auto it = s->facets.find(p);
  return it == s->facets.end() ? nullptr : it->second;
}

std::string Internals::NameOf(const QORBaseUnknown* p) {
  if (FacetBase* f = Resolve(p)) return f->owner->Name();
  return "<foreign>";
}

void* Internals::HandOut(Object* o, Iface iface) {
  if (o == nullptr) return nullptr;
  FacetBase* f = FacetOf(*o, iface);
  if (f == nullptr) return nullptr;
  ++f->external;
  return f->Interface();
}

QORBaseUnknown* Internals::HandOutIdentity(Object* o) {
  if (o == nullptr) return nullptr;
  FacetBase* f = Identity(*o);
  ++f->external;
  return f->Base();
}

void* Internals::HandOutIid(Object* o, const IID& iid) {
  if (o == nullptr) return nullptr;
  if (iid == CLSID_QORBaseUnknown) return static_cast<void*>(HandOutIdentity(o));
  Iface iface;
  if (!IfaceOf(iid, iface)) return nullptr;
  return HandOut(o, iface);
}

void* Internals::Lend(Object* o, Iface iface) {
  if (o == nullptr) return nullptr;
  FacetBase* f = FacetOf(*o, iface);
  if (f == nullptr) return nullptr;
  f->lent = true;
  return f->Interface();
}

QORBaseUnknown* Internals::LendIdentity(Object* o) {
  if (o == nullptr) return nullptr;
  FacetBase* f = Identity(*o);
  f->lent = true;
  return f->Base();
}

QORBaseUnknown* Internals::LendIdentityOf(Object* o, Kind kind, Kind orKind) {
  if (o == nullptr || (o->GetKind() != kind && o->GetKind() != orKind)) return nullptr;
  return LendIdentity(o);
}

void Internals::JournalReference(FacetBase& f, const char* op) {
  World& w = f.owner->GetWorld();
  if (InHostCall::Active() || !w.m_journaling || !w.m_state->journalReferences) return;
  w.m_journal.push_back(Call{f.owner->Name(), op, "", f.ifaceName, 0, {}, {}, {}});
}

void Internals::Violation(World::State& s, std::string text) {
  s.violations.push_back(std::move(text));
}

Outcome Internals::Decide(World& w, const Object* target, const char* op, const char* iface,
                          bool counted, long entry) {
  World::State& s = *w.m_state;
  for (std::size_t i = 0; i < s.hooks.size(); ++i) {
    if (!s.hooks[i].match.Take(op, target, iface)) continue;
    std::function<void()> action = s.hooks[i].action;  // the action may add hooks
    InHostCall serving;
    action();
  }
  // The call's journal entry shows the fault, also one that raises.
  auto hit = [&](int rule, FaultKind kind, HRESULT hr) {
    if (entry >= 0 && entry < static_cast<long>(w.m_journal.size())) {
      w.m_journal[static_cast<std::size_t>(entry)].fault = Call::Fault{rule, kind, hr};
    }
    if (kind == FaultKind::Throw) throw InjectedFault();
    return Outcome{true, kind, hr};
  };
  if (counted && s.failAt > 0) {
    const long n = w.m_callCount - s.callBase;
    if (n == s.failAt || (s.failAfter && n > s.failAt)) return hit(-1, s.failKind, s.failHr);
  }
  for (std::size_t i = 0; i < s.rules.size(); ++i) {
    FaultRule& r = s.rules[i];
    if (r.match.Take(op, target, iface)) return hit(static_cast<int>(i), r.kind, r.hr);
  }
  return Outcome{};
}

void NoteResult(long entry, HRESULT hr) {
  World* w = Internals::Current();
  if (w == nullptr) return;
  std::vector<Call>& journal = Internals::JournalOf(*w);
  if (entry < static_cast<long>(journal.size()))
    journal[static_cast<std::size_t>(entry)].result = hr;
}

void Internals::Note(const Outcome& o, const std::string& text, long element) {
  World* w = Current();
  if (w == nullptr || o.entry < 0 || o.entry >= static_cast<long>(w->m_journal.size())) return;
  Call& c = w->m_journal[static_cast<std::size_t>(o.entry)];
  if (element != 0) c.element = element;
  if (!text.empty()) c.detail += (c.detail.empty() ? "" : ", ") + text;
}

void Internals::CheckArgument(const char* op, const char* role, const QORBaseUnknown* p) {
  World::State* s = CurrentState();
  if (s == nullptr || InHostCall::Active()) return;
  FacetBase* f = Resolve(p);
  if (f == nullptr || f->Callable()) return;
  Violation(*s, "'" + f->owner->Name() + "' passed through " + f->ifaceName + " as " + role +
                    " to " + op + " after its last reference was given back");
}

void Internals::CheckPathArgument(const char* op, const char* role, const QORPathElement* p) {
  World::State* s = CurrentState();
  if (s == nullptr || p == nullptr || InHostCall::Active()) return;
  const PathImpl* d = static_cast<const PathImpl*>(PathStorage(p));
  if (!d->zombie) return;
  std::string chain;
  for (QORBaseUnknown* e : d->chain) chain += (chain.empty() ? "" : "/") + NameOf(e);
  Violation(*s, "path element [" + chain + "] passed as " + role + " to " + op +
                    " after its last release");
}

long Internals::PathIdOf(const QORPathElement* p) {
  return p ? static_cast<const PathImpl*>(PathStorage(p))->id : 0;
}

std::string Internals::PathIdText(const QORPathElement* p) {
  // Only the journal reads it: a world that journals nothing does not pay
  // for the text (past a million elements it outgrows a string's own room).
  World* w = Current();
  if (w == nullptr || !w->m_journaling) return std::string();
  return p ? "#" + std::to_string(PathIdOf(p)) : "<null>";
}

std::string Internals::ListIdText(const void* collection) {
  World::State* s = CurrentState();
  if (s == nullptr) return "<untracked>";
  auto it = s->listIds.find(collection);
  return it == s->listIds.end() ? "<untracked>" : "L" + std::to_string(it->second);
}

void Internals::EndLends(PathImpl& d) {
  for (FacetBase* f : d.lends) --f->pathLends;
  d.lends.clear();
}

void Internals::ItemBoundary(World& w, FacetBase* self, const char* op, const Object* subject) {
  World::State& s = *w.m_state;
  // Where a sequence of items of one call begins, the previous call's last
  // item is over: the driver asks its editor for content highlighting
  // first, the routing takes the layout's windows first.
  if (self && std::strcmp(op, "QueryInterface") == 0 && s.queriedIid != nullptr &&
      *s.queriedIid == IID_QORIContentHighlight) {
    s.items[0].started = false;
  } else if (self && std::strcmp(op, "GetWindowList") == 0) {
    s.items[1].started = false;
  }
  int kind = -1;
  std::string start;
  if (std::strcmp(op, "GetProxySpaceByPLMID") == 0) {
    kind = 0;
    start = std::string("GetProxySpaceByPLMID of '") + (subject ? subject->Name() : "?") + "'";
  } else if (self && std::strcmp(op, "GetEditor") == 0 && self->owner->GetKind() == Kind::Window) {
    kind = 1;
    start = "GetEditor of '" + self->owner->Name() + "'";
  } else if (self && self->lent && self->owner->selectionItem && self->owner != s.currentPicked &&
             std::strcmp(op, "QueryInterface") == 0) {
    kind = 2;
    s.currentPicked = self->owner;
    start = "the first query of '" + self->owner->Name() + "'";
  }
  if (kind < 0) return;
  // References held by lists of smart pointers belong to the list, whose
  // lifetime the audit checks at the end.
  std::unordered_map<const FacetBase*, long> inLists;
  for (const QORRawCollPV* list : s.varLists) {
    for (int i = 1; i <= list->Size(); ++i) {
      if (const FacetBase* f = Resolve(static_cast<const QORBaseUnknown*>((*list)[i]))) {
        ++inLists[f];
      }
    }
  }
  auto held = [&](const FacetBase& f) {
    auto it = inLists.find(&f);
    return f.external - (it == inLists.end() ? 0 : it->second);
  };
  auto facets = [&](const std::function<void(const FacetBase&)>& each) {
    for (const auto& o : w.m_objects) {
      each(*o->m_facets->identity);
      for (const auto& f : o->m_facets->byIface) {
        if (f) each(*f);
      }
    }
  };
  World::State::ItemBaseline& b = s.items[static_cast<std::size_t>(kind)];
  if (b.started) {
    facets([&](const FacetBase& f) {
      auto it = b.facets.find(&f);
      const long before = it == b.facets.end() ? 0 : it->second;
      if (held(f) > before) {
        Violation(s, "item check: '" + f.owner->Name() + "' kept " +
                         std::to_string(held(f) - before) + " reference(s) through " + f.ifaceName +
                         " from the item started by " + b.start + " into " + start);
      }
    });
    for (const PathImpl* p : s.heapPaths) {
      auto it = b.paths.find(p);
      const long before = it == b.paths.end() ? 0 : it->second;
      if (!p->zombie && p->external > before) {
        std::string chain;
        for (QORBaseUnknown* e : p->chain) chain += (chain.empty() ? "" : "/") + NameOf(e);
        Violation(s, "item check: path element [" + chain + "] #" + std::to_string(p->id) +
                         " kept " + std::to_string(p->external - before) +
                         " reference(s) from the item started by " + b.start + " into " + start);
      }
    }
  }
  b.started = true;
  b.start = start;
  b.facets.clear();
  b.paths.clear();
  facets([&](const FacetBase& f) {
    if (held(f) > 0) b.facets[&f] = held(f);
  });
  for (const PathImpl* p : s.heapPaths) {
    if (!p->zombie && p->external > 0) b.paths[p] = p->external;
  }
}

unsigned long Internals::AddRef(FacetBase& f) {
  World::State& s = StateOf(f.owner->GetWorld());
  JournalReference(f, "AddRef");
  if (!InHostCall::Active() && !f.Callable()) {
    Violation(s, "AddRef on '" + f.owner->Name() + "' through " + f.ifaceName +
                     " after its last reference was given back");
  }
  return static_cast<unsigned long>(++f.external);
}

unsigned long Internals::Release(FacetBase& f) {
  World::State& s = StateOf(f.owner->GetWorld());
  JournalReference(f, "Release");
  if (f.external <= 0) {
    Violation(s, "'" + f.owner->Name() + "' released through " + f.ifaceName +
                     " once more than it was referenced through it");
  }
  --f.external;
  return f.external > 0 ? static_cast<unsigned long>(f.external) : 0;
}

QORListPtrQORFrmWindow& Internals::WindowList(Object& layout) {
  if (!layout.m_facets->windowList) {
    HostOwned host;
    layout.m_facets->windowList = std::make_unique<QORListPtrQORFrmWindow>(0);
  }
  return *layout.m_facets->windowList;
}

QORListPtrQORFrmWindow& Internals::RefillWindowList(Object& layout, bool withWindows) {
  QORListPtrQORFrmWindow& list = WindowList(layout);
  list.RemoveAll(1);
  if (withWindows) {
    for (Object* w : layout.windows) {
      list.Append(static_cast<QORFrmWindow*>(LendIdentityOf(w, Kind::Window, Kind::Window)));
    }
  }
  return list;
}

std::size_t& Internals::PathCursor(Object& o) { return o.m_facets->pathCursor; }

std::vector<QORPathElement*>& Internals::Holds(Object& set) { return set.m_facets->holds; }

std::string Internals::DropHolds(World::State& s, const QORPathElement* p) {
  std::string holders;
  for (const auto& o : s.world->m_objects) {
    std::vector<QORPathElement*>& holds = o->m_facets->holds;
    const std::size_t before = holds.size();
    holds.erase(std::remove(holds.begin(), holds.end(), p), holds.end());
    if (holds.size() != before) holders += (holders.empty() ? "'" : ", '") + o->Name() + "'";
  }
  return holders;
}

void Internals::ReleaseSetHolds(Object& set) {
  std::vector<QORPathElement*> holds;
  holds.swap(set.m_facets->holds);
  for (QORPathElement* p : holds) Unhold(p);
}

// ---- World

World::World() : m_state(new State) {
  m_state->world = this;
  m_previous = t_current;
  t_current = this;
  // Whole suites and the fuzz target can run with the per-item check on
  // without a change of their own.
  const char* itemCheck = std::getenv("QORSIM_ITEM_CHECK");
  if (itemCheck != nullptr && std::strcmp(itemCheck, "1") == 0) SetItemCheck(true);
}

World::~World() {
  State& s = *m_state;
  // Every violation not yet taken is new; a standing problem is new unless
  // the last report showed it (the test that took that report has failed).
  std::vector<std::string> report;
  report.swap(s.violations);
  std::vector<std::string> seen = s.seenStanding;
  for (std::string& line : Internals::StandingProblems(*this)) {
    auto it = std::find(seen.begin(), seen.end(), line);
    if (it != seen.end()) {
      seen.erase(it);
    } else {
      report.push_back(std::move(line));
    }
  }
  if (!report.empty()) {
    std::fprintf(stderr, "qorsim: a world went with %zu problem(s) nobody looked at:\n",
                 report.size());
    for (const std::string& line : report) std::fprintf(stderr, "qorsim:   %s\n", line.c_str());
    std::abort();
  }
  // What the world owns goes first, while its registers still exist.
  for (auto& list : s.pathLists) {
    for (int i = 1; i <= list->Size(); ++i) {
      auto* path = static_cast<QORRawCollPV*>((*list)[i]);
      if (path == nullptr) continue;
      for (int j = 1; j <= path->Size(); ++j) delete static_cast<QORPLMID*>((*path)[j]);
      delete path;
    }
  }
  s.pathLists.clear();
  for (auto& o : m_objects) o->m_facets->holds.clear();
  // Local path elements that outlive the world forget it.
  for (PathImpl* p : s.localPaths) {
    p->world = nullptr;
    p->lends.clear();
  }
  s.localPaths.clear();
  std::vector<PathImpl*> paths(s.heapPaths.begin(), s.heapPaths.end());
  s.heapPaths.clear();
  for (PathImpl* p : paths) {
    p->world = nullptr;
    delete p->self;
  }
  m_objects.clear();
  t_current = m_previous;
}

World* World::Current() { return t_current; }

Object& World::Add(const std::string& name, Kind kind) {
  if (m_byName.count(name) != 0)
    throw std::invalid_argument("qorsim: two objects named '" + name + "'");
  m_objects.emplace_back(new Object(this, name, kind));
  Object& o = *m_objects.back();
  o.m_facets->identity = Internals::MakeIdentity(o);
  m_state->facets[o.m_facets->identity->Base()] = o.m_facets->identity.get();
  m_byName[name] = &o;
  return o;
}

Object& World::AddComponent(const std::string& name) {
  Object& o = Add(name);
  o.hasPlmId = true;
  o.plmKey = m_nextKey++;
  m_byKey[o.plmKey] = &o;
  o.Offer(Iface::PLMComponent).Offer(Iface::BuildPath);
  return o;
}

Object& World::AddReference(const std::string& name) {
  return AddComponent(name).Offer(Iface::PLMNavReference);
}

Object& World::AddInstance(const std::string& name, Object* reference) {
  Object& o = AddComponent(name).Offer(Iface::PLMNavInstance);
  o.reference = reference;
  if (reference) reference->instances.push_back(&o);
  return o;
}

Object& World::AddRepReference(const std::string& name) {
  return AddComponent(name).Offer(Iface::PLMNavRepReference);
}

Object& World::AddRepInstance(const std::string& name, Object* repReference) {
  Object& o = AddComponent(name).Offer(Iface::PLMNavRepInstance);
  o.reference = repReference;
  if (repReference) repReference->repInstances.push_back(&o);
  return o;
}

Object& World::AddProductInstance(const std::string& name, Object* pathAccess) {
  Object& o = Add(name).Offer(Iface::PrdInstance);
  o.productReference = pathAccess;
  return o;
}

Object& World::AddPathAccess(const std::string& name, std::vector<Object*> chain) {
  Object& o = Add(name).Offer(Iface::PathAccess);
  o.pathChain = std::move(chain);
  return o;
}

Object& World::AddOccurrence(const std::string& name, std::vector<Object*> chain) {
  Object& o = Add(name).Offer(Iface::PLMNavOccurrence).Offer(Iface::BuildPath);
  o.buildChain = std::move(chain);
  return o;
}

Object& World::AddPort(const std::string& name, Object* owner, Object* linkable) {
  Object& o = AddComponent(name).Offer(Iface::PLMPort);
  o.owner = owner;
  o.linkable = linkable;
  return o;
}

Object& World::AddAdpType(const std::string& name, const std::string& package) {
  Object& type = Add(name + ".type").Offer(Iface::Type);
  type.packageName = package;
  Object& adp = Add(name).Offer(Iface::AdpType);
  adp.type = &type;
  adp.packageName = package;
  return adp;
}

Object& World::AddTreeNode(const std::string& name, int nodeType) {
  Object& o = Add(name).Offer(Iface::TreeNode).Offer(Iface::TreeNodeProperties);
  o.nodeType = nodeType;
  return o;
}

Object& World::AddEditor(const std::string& name) {
  Object& e = Add(name, Kind::Editor);
  e.selectionSet = &Add(name + ".cso", Kind::SelectionSet);
  e.highlightSet = &Add(name + ".hso", Kind::HighlightSet);
  return e;
}

Object& World::AddObjectEditor(const std::string& name, Object* editedObject) {
  Object& e = Add(name, Kind::ObjectEditor);
  e.selectionSet = &Add(name + ".cso", Kind::SelectionSet);
  e.highlightSet = &Add(name + ".hso", Kind::HighlightSet);
  e.editedObject = editedObject;
  return e;
}

Object& World::AddWindow(const std::string& name, Object* editor) {
  Object& w = Add(name, Kind::Window);
  w.windowEditor = editor;
  return w;
}

Object& World::AddLayout(const std::string& name, std::vector<Object*> windows) {
  Object& l = Add(name, Kind::Layout);
  l.windows = std::move(windows);
  return l;
}

Object* World::Find(const std::string& name) const {
  auto it = m_byName.find(name);
  return it == m_byName.end() ? nullptr : it->second;
}

Object* World::FindByKey(std::uint64_t plmKey) const {
  auto it = m_byKey.find(plmKey);
  return it == m_byKey.end() ? nullptr : it->second;
}

const QORRawCollPV& World::MakePathList(const std::vector<std::vector<const Object*>>& paths) {
  std::vector<std::vector<std::uint64_t>> keys;
  for (const auto& path : paths) {
    keys.emplace_back();
    for (const Object* o : path) keys.back().push_back(o ? o->plmKey : 0);
  }
  return MakeRawPathList(keys);
}

const QORRawCollPV& World::MakeRawPathList(const std::vector<std::vector<std::uint64_t>>& paths,
                                           const std::vector<bool>& nullPaths) {
  HostOwned host;
  auto list = std::make_unique<QORRawCollPV>(0);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i < nullPaths.size() && nullPaths[i]) {
      list->Append(nullptr);
      continue;
    }
    auto* path = new QORRawCollPV(0);
    for (std::uint64_t key : paths[i]) {
      QORPLMID* id = nullptr;
      if (key != 0) {
        id = new QORPLMID;
        Internals::SetKey(*id, key);
      }
      path->Append(id);
    }
    list->Append(path);
  }
  m_state->pathLists.push_back(std::move(list));
  return *m_state->pathLists.back();
}

std::vector<std::string> World::JournalText() const {
  std::vector<std::string> out;
  for (const Call& c : m_journal) out.push_back(c.Text());
  return out;
}

std::vector<std::string> World::JournalDetailed() const {
  std::vector<std::string> out;
  for (const Call& c : m_journal) out.push_back(c.Detailed());
  return out;
}

void World::SetJournalReferences(bool on) { m_state->journalReferences = on; }
void World::SetJournalLifetimes(bool on) { m_state->journalLifetimes = on; }

long World::PathId(const QORPathElement& element) const { return Internals::PathIdOf(&element); }

void World::SetItemCheck(bool on) {
  State& s = *m_state;
  s.itemCheck = on;
  s.currentPicked = nullptr;
  for (auto& b : s.items) b = State::ItemBaseline{};
}

int World::CountCalls(const std::string& op) const {
  int n = 0;
  for (const Call& c : m_journal) n += c.op == op ? 1 : 0;
  return n;
}

int World::CountCalls(const std::string& target, const std::string& op) const {
  int n = 0;
  for (const Call& c : m_journal) n += (c.op == op && c.target == target) ? 1 : 0;
  return n;
}

void World::Script(const std::string& op, const Object* target, FaultKind kind, HRESULT hr,
                   int times, std::optional<Iface> through) {
  m_state->rules.push_back(FaultRule{CallMatch{op, target, times, through}, kind, hr});
}

void World::FailCall(long k, FaultKind kind, HRESULT hr, bool andAfter) {
  m_state->failAt = k;
  m_state->failKind = kind;
  m_state->failAfter = andAfter;
  m_state->failHr = hr;
  m_state->callBase = m_callCount;
}

void World::OnCall(const std::string& op, const Object* target, std::function<void()> action,
                   int times) {
  m_state->hooks.push_back(CallHook{CallMatch{op, target, times, std::nullopt}, std::move(action)});
}

void World::ChangeWindows(Object& layout, std::vector<Object*> windows) {
  layout.windows = std::move(windows);
  Internals::RefillWindowList(layout);
}

void World::ClearFaults() {
  m_state->rules.clear();
  m_state->failAt = 0;
}

std::size_t World::ScriptedFaults() const { return m_state->rules.size(); }

void World::DropFaults(std::size_t keep) {
  if (keep < m_state->rules.size()) m_state->rules.resize(keep);
  m_state->failAt = 0;
}

const std::vector<std::string>& OperationNames() {
  static const std::vector<std::string> names = {"AddBrotherElement",
                                                 "AddChildElement",
                                                 "AddElement",
                                                 "AddFatherElement",
                                                 "AddToHighlight",
                                                 "BuildPathElement",
                                                 "Clone",
                                                 "DispatchChange",
                                                 "Empty",
                                                 "EmptyHighlight",
                                                 "FindElement",
                                                 "GetAdpType",
                                                 "GetAggregatingObject",
                                                 "GetCSO",
                                                 "GetChildren",
                                                 "GetComponents",
                                                 "GetCurrentEditor",
                                                 "GetCurrentLayout",
                                                 "GetCurrentRootPath",
                                                 "GetEditedObject",
                                                 "GetEditor",
                                                 "GetHSO",
                                                 "GetIType",
                                                 "GetLinkableObject",
                                                 "GetNextPath",
                                                 "GetNodeType",
                                                 "GetOwner",
                                                 "GetPLMID",
                                                 "GetPathElement",
                                                 "GetProxySpaceByPLMID",
                                                 "GetReference",
                                                 "GetReferenceAs",
                                                 "GetSize",
                                                 "GetSubPath",
                                                 "GetType",
                                                 "GetWindowList",
                                                 "HighlightContent",
                                                 "HighlightPLMIDPaths",
                                                 "InitToTopElement",
                                                 "ListInstances",
                                                 "ListOccurrences",
                                                 "ListRepInstances",
                                                 "NextChildElement",
                                                 "QORSysDynamicCast",
                                                 "QueryInterface",
                                                 "QueryObjectInSession",
                                                 "RemoveElement",
                                                 "RetrieveModelerPackageNameFromType",
                                                 "Search_ByPhysicalIdentity",
                                                 "operator new"};
  return names;
}

void World::SetKeepReleasedPaths(bool keep) { m_state->keepReleasedPaths = keep; }

std::vector<std::string> World::TakeAuditReport() {
  State& s = *m_state;
  std::vector<std::string> report;
  report.swap(s.violations);
  s.seenStanding = Internals::StandingProblems(*this);
  report.insert(report.end(), s.seenStanding.begin(), s.seenStanding.end());
  return report;
}

std::vector<std::string> Internals::StandingProblems(World& w) {
  World::State& s = *w.m_state;
  std::vector<std::string> report;
  for (const auto& o : w.m_objects) {
    auto check = [&](const FacetBase* f) {
      if (f && f->external > 0) {
        report.push_back("'" + o->Name() + "' kept " + std::to_string(f->external) +
                         " reference(s) through " + f->ifaceName);
      }
    };
    check(o->m_facets->identity.get());
    for (const auto& f : o->m_facets->byIface) check(f.get());
  }
  for (const PathImpl* p : s.heapPaths) {
    if (!p->zombie && p->external > 0) {
      std::string chain;
      for (QORBaseUnknown* e : p->chain) chain += (chain.empty() ? "" : "/") + Internals::NameOf(e);
      report.push_back("path element [" + chain + "] kept " + std::to_string(p->external) +
                       " reference(s)");
    }
  }
  if (!s.clientIds.empty()) {
    report.push_back(std::to_string(s.clientIds.size()) + " QORPLMID(s) still allocated");
  }
  if (!s.clientCollections.empty()) {
    report.push_back(std::to_string(s.clientCollections.size()) + " collection(s) still allocated");
  }
  return report;
}

long World::ExternalRefs(const Object& object) const {
  long n = object.m_facets->identity->external;
  for (const auto& f : object.m_facets->byIface) n += f ? f->external : 0;
  return n;
}

long World::LiveIds() const { return static_cast<long>(m_state->clientIds.size()); }
long World::LiveCollections() const { return static_cast<long>(m_state->clientCollections.size()); }
long World::LivePathElements() const {
  long n = 0;
  for (const PathImpl* p : m_state->heapPaths) n += (!p->zombie && p->external > 0) ? 1 : 0;
  return n;
}

}  // namespace qorsim
