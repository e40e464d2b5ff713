// A world's lifetime and its binding to a thread, and the register of
// facets through which it hands out and lends its objects.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "Arena.h"
#include "Internals.h"
#include "PathImpl.h"

namespace qorsim {
namespace {

QORSIM_THREAD_LOCAL World* t_current = nullptr;
QORSIM_THREAD_LOCAL int t_inHostCall = 0;
QORSIM_THREAD_LOCAL int t_hostOwned = 0;

}  // namespace

InHostCall::InHostCall() { ++t_inHostCall; }
InHostCall::~InHostCall() { --t_inHostCall; }
bool InHostCall::Active() { return t_inHostCall > 0; }
HostOwned::HostOwned() { ++t_hostOwned; }
HostOwned::~HostOwned() { --t_hostOwned; }
bool HostOwned::Active() { return t_hostOwned > 0; }

World* Internals::Current() { return t_current; }
World::State* Internals::CurrentState() { return t_current ? t_current->m_state.get() : nullptr; }

FacetBase* Internals::Identity(Object& o) { return o.m_identity.get(); }

FacetBase* Internals::FacetOf(Object& o, Iface iface) {
  if (!o.Offers(iface)) return nullptr;
  if (FacetBase* f = FindFacet(o, iface)) return f;
  // Made when first handed out or lent: most components of a large world
  // are reached through one or two of the interfaces they offer.
  std::unique_ptr<FacetBase> made = MakeFacet(o, iface);
  auto& all = o.m_ifaces;
  auto at = std::find_if(all.begin(), all.end(),
                         [&](const FacetList::Item& g) { return g->iface > made->iface; });
  return all.Insert(*o.m_world->m_arena, at, made.release())->get();
}

FacetList::~FacetList() {
  for (Item& item : *this) delete item.p;
}

FacetList::Item* FacetList::Insert(Arena& arena, const Item* at, FacetBase* facet) {
  const auto i = static_cast<std::size_t>(at - begin());
  const std::size_t n = size();
  if (n == 0) {
    m_one.p = facet;
    return &m_one;
  }
  if (!Many() || n == TheBlock()->capacity) {
    // Doubling, from two: a block left behind stays in the arena, a few
    // places at most for an object's few interfaces.
    const std::size_t capacity = 2 * n;
    auto* grown =
        static_cast<Block*>(arena.Allocate(sizeof(Block) + capacity * sizeof(Item), alignof(Item)));
    grown->size = static_cast<std::uint32_t>(n);
    grown->capacity = static_cast<std::uint32_t>(capacity);
    std::copy(begin(), end(), Items(grown));
    m_one.p = reinterpret_cast<FacetBase*>(reinterpret_cast<std::uintptr_t>(grown) | 1);
  }
  Item* items = Items(TheBlock());
  for (std::size_t k = n; k > i; --k) items[k] = items[k - 1];
  items[i] = Item{facet};
  ++TheBlock()->size;
  return items + i;
}

namespace {
QORSIM_THREAD_LOCAL Arena* t_facetArena = nullptr;
}  // namespace

FacetArena::FacetArena(Arena& arena) : m_previous(t_facetArena) { t_facetArena = &arena; }
FacetArena::~FacetArena() { t_facetArena = m_previous; }

Arena& ArenaOf(World& world) { return *world.m_arena; }

void* FacetBase::operator new(std::size_t size) {
  // Every facet is made by MakeFacetOf, in its owner's world.
  if (t_facetArena == nullptr) throw std::logic_error("qorsim: a facet made outside its world");
  return t_facetArena->Allocate(size, alignof(void*));
}

FacetBase* Internals::Resolve(const QORBaseUnknown* p) {
  World* w = Current();
  if (w == nullptr || p == nullptr) return nullptr;
  // Every pointer the host hands out is a facet; a facet of another world,
  // like any object the host did not make, is foreign.
  auto* f = dynamic_cast<FacetBase*>(const_cast<QORBaseUnknown*>(p));
  return f != nullptr && f->owner->m_world == w ? f : nullptr;
}

std::string Internals::NameOf(const QORBaseUnknown* p) {
  if (FacetBase* f = Resolve(p)) return f->owner->Name();
  return "<foreign>";
}

void* HandOut(Object* o, Iface iface) {
  if (o == nullptr) return nullptr;
  FacetBase* f = Internals::FacetOf(*o, iface);
  if (f == nullptr) return nullptr;
  Internals::Touch(*f);
  Internals::AddExternal(*f, 1);
  return f->Interface();
}

QORBaseUnknown* HandOutIdentity(Object* o) {
  if (o == nullptr) return nullptr;
  FacetBase* f = Internals::Identity(*o);
  Internals::Touch(*f);
  Internals::AddExternal(*f, 1);
  return f->Base();
}

void* HandOutIid(Object* o, const IID& iid) {
  if (o == nullptr) return nullptr;
  if (iid == CLSID_QORBaseUnknown) return static_cast<void*>(HandOutIdentity(o));
  Iface iface;
  if (!IfaceOf(iid, iface)) return nullptr;
  return HandOut(o, iface);
}

void* Lend(Object* o, Iface iface) {
  if (o == nullptr) return nullptr;
  FacetBase* f = Internals::FacetOf(*o, iface);
  if (f == nullptr) return nullptr;
  f->lent = true;
  return f->Interface();
}

QORBaseUnknown* LendIdentity(Object* o) {
  if (o == nullptr) return nullptr;
  FacetBase* f = Internals::Identity(*o);
  f->lent = true;
  return f->Base();
}

QORBaseUnknown* LendIdentityOf(Object* o, Kind kind, Kind orKind) {
  if (o == nullptr || (o->GetKind() != kind && o->GetKind() != orKind)) return nullptr;
  return LendIdentity(o);
}

World::World() : m_state(new State), m_journal(new CallJournal), m_arena(new Arena) {
  m_state->world = this;
  m_previous = t_current;
  t_current = this;
  // Whole suites and the fuzz target can run with the per-item check on
  // without a change of their own.
  const char* itemCheck = std::getenv("QORSIM_ITEM_CHECK");
  if (itemCheck != nullptr && std::strcmp(itemCheck, "1") == 0) SetItemCheck(true);
  if (itemCheck != nullptr && std::strcmp(itemCheck, "0") == 0) m_state->audit.ForceItemCheckOff();
}

World::~World() {
  State& s = *m_state;
  // Every violation not yet taken is new; a standing problem is new unless
  // the last report showed it.
  const std::vector<std::string> report = s.audit.TakeUnseen(Internals::StandingProblems(*this));
  if (!report.empty()) {
    std::fprintf(stderr, "qorsim: a world went with %zu problem(s) nobody looked at:\n",
                 report.size());
    for (const std::string& line : report) std::fprintf(stderr, "qorsim:   %s\n", line.c_str());
    std::abort();
  }
  // What the world owns goes first, while its registers still exist.
  for (State::PathList& list : s.pathLists) DeletePaths(list);
  s.pathLists.clear();
  for (Object* o : m_objects) ForgetHolds(*o);
  // Local path elements that outlive the world forget it.
  for (PathImpl* p : s.localPaths) {
    p->world = nullptr;
    if (p->extras) p->extras->lends.clear();
  }
  s.localPaths.clear();
  // Walked as a list, each next taken before its element goes: a world of
  // 10^6 elements makes no list of them on its way out.
  PathImpl* next = s.heapFirst;
  s.heapFirst = s.heapLast = nullptr;
  while (next != nullptr) {
    PathImpl* p = next;
    next = p->heapNext;
    p->world = nullptr;
    delete p->HeapElement();
  }
  // The objects go (their facets, in the arena, before it does).
  m_objects.clear();
  t_current = m_previous;
}

void DeletePaths(World::State::PathList& made) {
  const World::State::PathBlocks& b = made.blocks;
  const QORRawCollPV& list = *made.list;
  // What client code put in the list in place of the world's own goes as it
  // always did; the blocks' own go with their blocks, wherever they moved.
  for (int i = 1; i <= list.Size(); ++i) {
    auto* path = static_cast<QORRawCollPV*>(list[i]);
    if (path == nullptr) continue;
    for (int j = 1; j <= path->Size(); ++j) {
      auto* id = static_cast<QORPLMID*>((*path)[j]);
      if (id != nullptr && !b.Holds(id)) delete id;
    }
    if (!b.Holds(path)) delete path;
  }
  made.blocks.Free();
}

bool World::State::PathBlocks::Holds(const void* p) const {
  const auto within = [p](const auto* block, std::size_t n) {
    const std::less<const void*> before;
    return n > 0 && !before(p, block) && before(p, block + n);
  };
  return within(ids, idCount) || within(paths, pathCount);
}

void World::State::PathBlocks::Free() {
  for (std::size_t i = idCount; i > 0; --i) ids[i - 1].~QORPLMID();
  for (std::size_t i = pathCount; i > 0; --i) paths[i - 1].~QORRawCollPV();
  ::operator delete(ids);
  ::operator delete(paths);
  *this = PathBlocks{};
}

World* World::Current() { return t_current; }

}  // namespace qorsim
