// Inner workings of the simulated host, shared by its sources.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Audit.h"
#include "FaultPlan.h"
#include "Journal.h"
#include "qorsim/World.h"

// The one door to the storage of the platform's value types.
struct QORPlatformAccess {
  static std::uint64_t* Words(QORPLMID& v) { return v.m_words; }
  static const std::uint64_t* Words(const QORPLMID& v) { return v.m_words; }
  static std::uint64_t* Words(QORComponentId& v) { return v.m_words; }
  static const std::uint64_t* Words(const QORComponentId& v) { return v.m_words; }
  static std::uint64_t* Words(QORProxySpace& v) { return v.m_words; }
  static const std::uint64_t* Words(const QORProxySpace& v) { return v.m_words; }
  static void* Storage(const QORPathElement* p) { return p->m_impl; }
  static QORIAdpType* Type(const QORPLMTypeH& h) { return h.m_type; }
  static char*& Text(QORUnicodeString& s) { return s.m_text; }
  static int& Length(QORUnicodeString& s) { return s.m_length; }
  template <class T, bool C>
  static const QORRawCollPV& Raw(const QORListPtr<T, C>& list) {
    return list.m_raw;
  }
  static const QORRawCollPV& Raw(const QORListValQORBaseUnknown_var& list) { return list.m_items; }
};

// The host's thread-local state is reached with the initial-exec model: the
// library is loaded with the program, so its variables sit at a fixed offset
// from the thread pointer instead of costing a call per platform call.
#if defined(__ELF__)
#define QORSIM_THREAD_LOCAL __attribute__((tls_model("initial-exec"))) thread_local
#else
#define QORSIM_THREAD_LOCAL thread_local
#endif

namespace qorsim {

constexpr int kIfaceCount = static_cast<int>(Iface::KeloXManager) + 1;

// One interface pointer of one object, with the references handed out
// through it. Every pointer the host hands out is a facet, so that a release
// through the wrong interface shows up as one facet too high and another too
// low.
struct FacetBase {
  // Which interface of its owner it is; kIdentity for the identity.
  static constexpr std::uint8_t kIdentity = 0xFF;

  Object* owner = nullptr;
  int external = 0;  // references that client code holds through this facet
  // Live path elements that lent it to whoever walked them: calls are
  // allowed without a reference while one of them lives.
  int pathLends = 0;
  // Handed out borrowed by the frame or by the world's API: calls are allowed
  // without a reference from then on.
  bool lent = false;
  std::uint8_t iface = kIdentity;
  bool Callable() const { return external > 0 || lent || pathLends > 0; }
  // The interface's name in the journal and the audit: the identity's is
  // its class (QORFrmEditor...).
  const char* IfaceName() const;
  virtual ~FacetBase() = default;
  // Facets live in their world's arena (MakeFacetOf): freed with it.
  static void* operator new(std::size_t size);
  static void operator delete(void*) noexcept {}
  virtual QORBaseUnknown* Base() = 0;
  virtual void* Interface() = 0;
};

// Held while the host serves a call: calls that the host makes itself (a
// smart pointer querying inside GetOwner, say) are neither journaled nor
// faulted.
struct InHostCall {
  InHostCall();
  ~InHostCall();
  InHostCall(const InHostCall&) = delete;
  InHostCall& operator=(const InHostCall&) = delete;
  static bool Active();
};

// Held while the world builds things it owns itself: collections and
// identifiers made meanwhile are the host's, not the client's.
struct HostOwned {
  HostOwned();
  ~HostOwned();
  HostOwned(const HostOwned&) = delete;
  HostOwned& operator=(const HostOwned&) = delete;
  static bool Active();
};

// A journal entry's arguments, or the facts of its detail.
using ArgList = std::vector<Arg>;
inline Arg MakeArg(const char* name, Arg::Type type, bool null = false, long long number = 0,
                   std::string text = std::string()) {
  Arg a;
  a.name = name;
  a.type = type;
  a.null = null;
  a.number = number;
  a.text = std::move(text);
  return a;
}
// `first`, then `rest`.
inline ArgList Preceded(Arg first, ArgList rest) {
  rest.insert(rest.begin(), std::move(first));
  return rest;
}

// Writes a call's result into its journal entry.
void NoteResult(long entry, HRESULT hr);

// What a gate decided for one call.
struct Outcome {
  bool faulted = false;
  FaultKind kind = FaultKind::Fail;
  HRESULT hr = S_OK;
  long entry = -1;  // the call's journal entry, -1 when not journaled
  // The call's work must be skipped (Fail, SucceedEmpty).
  bool Skip() const {
    return faulted && (kind == FaultKind::Fail || kind == FaultKind::SucceedEmpty);
  }
  // The result to return after the work returned `normal`.
  HRESULT Result(HRESULT normal) const {
    const HRESULT r = faulted ? hr : normal;
    if (entry >= 0) NoteResult(entry, r);
    return r;
  }
};

struct PathImpl;
class PathChain;

inline std::uint32_t IfaceBit(Iface iface) { return std::uint32_t{1} << static_cast<int>(iface); }

struct World::State {
  World* world = nullptr;
  Audit audit;
  FaultPlan faults;
  // Every heap path element, zombies included, in the order made (PathImpl's
  // heapPrev and heapNext).
  PathImpl* heapFirst = nullptr;
  PathImpl* heapLast = nullptr;
  bool keepReleasedPaths = true;
  // The path lists that the world made, each with its paths and their
  // identifiers in a block each (a block a path and an identifier would
  // double what a path of one identifier costs).
  struct PathBlocks {
    QORRawCollPV* paths = nullptr;
    std::size_t pathCount = 0;
    QORPLMID* ids = nullptr;
    std::size_t idCount = 0;
    // Whether `p` was made in one of the blocks.
    bool Holds(const void* p) const;
    // Destroys what was made in the blocks and frees them.
    void Free();
  };
  struct PathList {
    std::unique_ptr<QORRawCollPV> list;
    PathBlocks blocks;
  };
  std::vector<PathList> pathLists;
  long nextPathId = 1;
  long nextListId = 1;
  std::unordered_map<const void*, long> listIds;  // every live collection
  std::unordered_set<PathImpl*> localPaths;       // path elements not made on the heap
};

// What reaches into the private parts of World (its state, its objects, its
// journal and call count) and of Object (its world and its facets). World.h
// is the tests' and the runner's interface: what only the host's own
// sources may do stays out of it, and is done here, by a friend of both.
// Whatever the public interfaces and these suffice for lives outside, as
// free functions (below). Each member needs:
// - the world's state: StateOf, Current, CurrentState, Touch, AddExternal,
//   AddRef, Release (the audit of the facet's world);
// - an object's facets: Identity, FindFacet, FacetOf, and Resolve (whether
//   a facet's owner is of the current world);
// - the journal and the call count: Journal, Entry, Enter, EnterQuiet,
//   Decide, and the texts and notes for the journal (NameOf and the value
//   functions among them only go with the rest);
// - every object of the world: DropHolds, StandingProblems.
struct Internals {
  static World::State& StateOf(World& w) { return *w.m_state; }
  static CallJournal& JournalOf(World& w) { return *w.m_journal; }
  // Appends an entry and returns its number (CallJournal::Append).
  static long Journal(World& w, Call&& call) { return w.m_journal->Append(std::move(call)); }
  // The entry of that number, or null when it is no longer kept.
  static Call* Entry(World& w, long entry) { return w.m_journal->Entry(entry); }
  static World* Current();
  static World::State* CurrentState();

  static FacetBase* Identity(Object& o);
  // The facet of `iface` ever made for `o`, offered now or not; null when none.
  static FacetBase* FindFacet(const Object& o, Iface iface) {
    for (const auto& f : o.m_ifaces) {
      if (f->iface == static_cast<std::uint8_t>(iface)) return f.get();
    }
    return nullptr;
  }
  static FacetBase* FacetOf(Object& o, Iface iface);   // null when not offered
  static FacetBase* Resolve(const QORBaseUnknown* p);  // null when unknown
  static std::string NameOf(const QORBaseUnknown* p);

  // Journals a call and decides its fate. `self` is the facet called, or null
  // for a static operation named by `target`; `subject` is the object that a
  // static operation is about, so that faults aimed at it hit the operation.
  template <class Args>
  static Outcome Enter(FacetBase* self, const char* target, const char* op, Args&& args,
                       const Object* subject = nullptr) {
    World* w = Current();
    if (w == nullptr || InHostCall::Active()) return Outcome{};
    World::State& s = *w->m_state;
    if (self && !self->Callable()) {
      s.audit.Violation(std::string("call to ") + op + " on '" + self->owner->Name() +
                        "' through " + self->IfaceName() +
                        " after its last reference was given back");
    }
    if (s.audit.ItemCheck()) s.audit.ItemBoundary(self, op, subject);
    ++w->m_callCount;
    const char* iface = self ? self->IfaceName() : target;
    long entry = -1;
    if (w->m_journal->On()) {
      entry = Journal(
          *w,
          Call{self ? self->owner->Name() : std::string(target), op, args(), iface, 0, {}, {}, {}});
    }
    Outcome o = Decide(*w, self ? self->owner : subject, op, iface, true, entry);
    o.entry = entry;
    return o;
  }
  // Journals, when `journal` says so, a call that is not counted as one
  // (AddRef, Release, lifetimes); scripted faults still apply when
  // `faultable`. Nothing happens while the host serves a call.
  template <class Args>
  static Outcome EnterQuiet(const char* target, const char* op, Args&& args, bool journal,
                            bool faultable, long element = 0) {
    World* w = Current();
    if (w == nullptr || InHostCall::Active()) return Outcome{};
    Outcome o;
    if (journal && w->m_journal->On()) {
      o.entry = Journal(*w, Call{target, op, args(), target, element, {}, {}, {}});
    }
    if (faultable) {
      const long entry = o.entry;
      o = Decide(*w, nullptr, op, target, false, entry);
      o.entry = entry;
    }
    return o;
  }
  // Applies the world's fault plan to one call; a fault that hits is marked in the call's journal
  // entry (`entry`, -1: none).
  static Outcome Decide(World& w, const Object* target, const char* op, const char* iface,
                        bool counted, long entry);
  // A value object of the platform that client code made (nothing while
  // HostOwned is held): the audit counts it until it is destroyed, and the
  // world's lifetimes journal its construction as `type`.`type`(value=Vn...)
  // and its destruction as `type`.`gone`(value=Vn...). `args` gives the rest
  // of the arguments, asked only when journaled.
  template <class Args>
  static void ValueMade(const void* p, const char* type, Args&& args) {
    World::State* s = CurrentState();
    if (s == nullptr || HostOwned::Active()) return;
    const long id = s->audit.ValueMade(p, type);
    if (JournalOf(*s->world).Lifetimes()) JournalValue(type, type, id, args);
  }
  template <class Args>
  static void ValueGone(const void* p, const char* type, const char* gone, Args&& args) {
    World::State* s = CurrentState();
    if (s == nullptr) return;
    const long id = s->audit.ValueGone(p);
    if (id == 0) return;
    if (JournalOf(*s->world).Lifetimes()) JournalValue(type, gone, id, args);
  }
  template <class Args>
  static void JournalValue(const char* type, const char* op, long id, Args&& args) {
    EnterQuiet(
        type, op, [&] { return Preceded(MakeArg("value", Arg::Type::ValueId, false, id), args()); },
        true, false);
  }
  // The number of a value object that client code made (V3), 0 when none.
  static long ValueIdOf(const void* p);
  // Adds to the detail of a call's journal entry the facts that `facts()`
  // gives: made only for a call that the journal keeps.
  template <class Facts>
  static void Note(const Outcome& o, Facts&& facts) {
    if (o.entry >= 0) AddDetail(o, facts());
  }
  static void AddDetail(const Outcome& o, ArgList&& detail);
  // Names the path element called in the call's journal entry.
  static void NoteElement(const Outcome& o, long element);
  // Called before the references held through `f` change, so that the item
  // check compares them at the next item's start.
  static void Touch(const FacetBase& f) {
    World::State& s = *f.owner->m_world->m_state;
    if (s.audit.ItemCheck()) s.audit.TouchFacet(f);
  }
  // The number of a collection that the world tracks (L3), 0 when none.
  static long ListIdOf(const void* collection);

  // Forgets `p` in every set that holds it; returns the sets' names.
  static std::string DropHolds(World::State& s, const QORPathElement* p);
  // References kept and identifiers, collections and paths still alive.
  static std::vector<std::string> StandingProblems(World& w);

  // Every change of the references that client code holds through a facet.
  static void AddExternal(FacetBase& f, int delta) {
    const bool held = f.external > 0;
    f.external += delta;
    if (held != (f.external > 0)) f.owner->m_world->m_state->audit.FacetsHeld(held ? -1 : 1);
  }

  // Journals a client's AddRef or Release when the world asks for it.
  static void JournalReference(FacetBase& f, const char* op);
  // Every reference through a facet goes here.
  static unsigned long AddRef(FacetBase& f);
  static unsigned long Release(FacetBase& f);
};

// What the host's sources share that needs no access to the private parts
// of World and Object.

// ---- handing out and lending
// The object of a pointer that the host handed out; null when unknown.
inline Object* OwnerOf(const QORBaseUnknown* p) {
  FacetBase* f = Internals::Resolve(p);
  return f ? f->owner : nullptr;
}
// Hands out `o` through `iface` with one reference for the caller; null
// when `o` is null or does not offer it.
void* HandOut(Object* o, Iface iface);
QORBaseUnknown* HandOutIdentity(Object* o);
void* HandOutIid(Object* o, const IID& iid);
// The facet, marked lent, as its interface pointer; null as above.
void* Lend(Object* o, Iface iface);
// The identity, marked lent; null when `o` is null.
QORBaseUnknown* LendIdentity(Object* o);
// The same when `o` is of kind `kind` or `orKind`; else null.
QORBaseUnknown* LendIdentityOf(Object* o, Kind kind, Kind orKind);

// The class of the identity of an object of that kind.
const QORMetaClass* MetaOf(Kind kind);
// The facets made for an object when first handed out or lent.
std::unique_ptr<FacetBase> MakeFacet(Object& owner, Iface iface);
std::unique_ptr<FacetBase> MakeIdentity(Object& owner);

// ---- path elements
// A new heap path element with that chain, one reference for the caller.
QORPathElement* NewPath(const std::vector<QORBaseUnknown*>& chain);
QORPathElement* NewPath(const PathChain& chain);
std::vector<QORBaseUnknown*> ChainOf(const std::vector<Object*>& objects);
const PathChain& ChainOf(const QORPathElement& p);
std::vector<std::string> NamesOf(const QORPathElement& p);
// The same as views of the objects' own names (and of static text for a
// null or foreign entry).
std::vector<std::string_view> NameViewsOf(const QORPathElement& p);
long PathIdOf(const QORPathElement* p);
// A heap path element whose last reference went: kept as a zombie or freed.
void Retire(QORPathElement* p);
// A path element no longer lends the objects it lent.
void EndLends(PathImpl& d);
// Frees the paths and identifiers of a path list that the world made (not
// the list itself): those of its blocks, and any that client code put in
// their place.
void DeletePaths(World::State::PathList& made);
// A path-access object walks its next paths from the start again.
void RestartPaths(Object& o);

// ---- what the sets hold
// A set keeps its own reference to `p` until it is emptied.
void Hold(Object& set, QORPathElement* p);
// A set's first reception since it was empty makes room for what the
// world expects it to receive (World::ExpectReceptions).
template <class T>
void MakeRoom(std::vector<T>& v, const World& world) {
  if (v.empty() && v.capacity() < world.ExpectedReceptions()) v.reserve(world.ExpectedReceptions());
}
// What a set holds (null for any other object).
std::vector<QORPathElement*>* Holds(Object& set);
// The world goes: its sets forget what they hold without giving it back.
inline void ForgetHolds(Object& o) {
  if (std::vector<QORPathElement*>* holds = Holds(o)) holds->clear();
}
// A set gives back its own reference to `p`, or to all it holds.
void Unhold(QORPathElement* p);
void ReleaseSetHolds(Object& set);

// ---- the layout's list of windows
QORListPtrQORFrmWindow& WindowList(Object& layout);
// The layout's own list, filled anew with its windows (left empty when
// `withWindows` is false).
QORListPtrQORFrmWindow& RefillWindowList(Object& layout, bool withWindows = true);

// ---- the storage of the platform's value types
template <class V>
std::uint64_t KeyOf(const V& v) {
  return QORPlatformAccess::Words(v)[0];
}
template <class V>
void SetKey(V& v, std::uint64_t key) {
  QORPlatformAccess::Words(v)[0] = key;
}
void SetText(QORUnicodeString& s, const std::string& text);
inline void* PathStorage(const QORPathElement* p) { return QORPlatformAccess::Storage(p); }

std::string IidName(const IID& iid);
bool IfaceOf(const IID& iid, Iface& out);

// The class of every plain object's identity (ObjectModeler.cpp).
extern const QORMetaClass kBaseMeta;

}  // namespace qorsim

// The interface identifiers of the simulated host: one family, numbered in
// the order of qorsim::Iface from 1.
#define QORSIM_DEFINE_IID(Name, n) \
  const IID IID_##Name = {         \
      0x51520000u + (n), 0x4B53, 0x5258, {0x9A, 0x51, 0x53, 0x49, 0x4D, 0x00, 0x00, (n)}}
