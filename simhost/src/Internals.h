// Inner workings of the simulated host, shared by its sources.
#pragma once

#include <array>
#include <bitset>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// The kinds of item of the per-item check.
enum class ItemKind { Path, Window, PickedObject };
constexpr int kItemKinds = 3;

inline std::uint32_t IfaceBit(Iface iface) { return std::uint32_t{1} << static_cast<int>(iface); }

// Which calls a fault or a hook is aimed at, and how many more it takes.
struct CallMatch {
  std::string op;
  const Object* target = nullptr;  // null: any object
  int times = -1;                  // -1: always
  std::optional<Iface> through;    // none: any interface
  // True when the call `op` on `on` through `iface` is taken, which spends
  // one time.
  bool Take(const char* callOp, const Object* on, const char* iface) {
    if (times == 0 || op != callOp || (target != nullptr && target != on)) return false;
    if (through && std::string(IfaceName(*through)) != iface) return false;
    if (times > 0) --times;
    return true;
  }
};

struct FaultRule {
  CallMatch match;
  FaultKind kind = FaultKind::Fail;
  HRESULT hr = E_FAIL;
  long acted = 0;  // calls it changed
};

struct CallHook {
  CallMatch match;
  std::function<void()> action;
};

struct World::State {
  World* world = nullptr;
  std::vector<std::string> violations;
  std::unordered_set<const void*> clientIds, hostIds;
  std::unordered_set<const void*> clientCollections, hostCollections;
  // Every heap path element, zombies included, in the order made (PathImpl's
  // heapPrev and heapNext).
  PathImpl* heapFirst = nullptr;
  PathImpl* heapLast = nullptr;
  std::vector<FaultRule> rules;
  std::vector<CallHook> hooks;
  long failAt = 0;
  bool failAfter = false;
  FaultKind failKind = FaultKind::Fail;
  HRESULT failHr = E_FAIL;
  long failActed = 0;  // calls the FailCall changed
  long callBase = 0;
  // The standing problems (kept references, live objects) that the last
  // report showed: the world's end reports only what is new.
  std::vector<std::string> seenStanding;
  // How many facets, and heap path elements not yet given back for the last
  // time, client code holds a reference to: a report looks through every
  // object or every heap element only when one is held, so that a clean
  // report costs the same however large the world has grown.
  long heldFacets = 0;
  long heldPaths = 0;
  // Facets and path elements that the last report looked at.
  std::size_t auditScanned = 0;
  bool keepReleasedPaths = true;
  std::vector<std::unique_ptr<QORRawCollPV>> pathLists;
  bool journalReferences = false;
  bool journalLifetimes = false;
  long nextPathId = 1;
  long nextListId = 1;
  std::unordered_map<const void*, long> listIds;  // every live collection
  std::unordered_set<PathImpl*> localPaths;       // path elements not made on the heap
  // Every live value object that client code made (identifiers, component
  // ids, proxy spaces, strings, type handles): its class and its number in
  // the journal ("V3").
  struct LiveValue {
    const char* type;
    long id;
  };
  std::unordered_map<const void*, LiveValue> clientValues;
  long nextValueId = 1;
  // The entries of every live list of smart pointers (whole-call holders,
  // left out of the per-item check).
  std::unordered_set<const QORRawCollPV*> varLists;
  // The per-item check. An item starts where the library must have given
  // back what it took for the previous item of the same kind; only what was
  // touched (referenced or released) since that start is compared.
  struct ItemBaseline {
    bool started = false;
    const Object* startObject = nullptr;  // what started the item, named in a report
    // The references held when the item started, of each facet and heap
    // path element touched since, in the order first touched.
    std::unordered_map<const FacetBase*, long> facets;
    std::vector<const FacetBase*> facetOrder;
    std::unordered_map<const PathImpl*, long> paths;
    std::vector<const PathImpl*> pathOrder;
  };
  bool itemCheck = false;
  // QORSIM_ITEM_CHECK=0: no world checks, even one that asks (to measure
  // what the check costs).
  bool itemCheckForcedOff = false;
  const Object* currentPicked = nullptr;
  const IID* queriedIid = nullptr;  // the identifier of the query being entered
  std::array<ItemBaseline, kItemKinds> items;
  // While the check is on: the entries of live lists of smart pointers that
  // name each facet.
  std::unordered_map<const FacetBase*, long> listed;
};

// Static helpers with access to the private parts of World and Object.
struct Internals {
  static World::State& StateOf(World& w) { return *w.m_state; }
  // Appends an entry and returns its number; with a sink, the entries before
  // it (their calls are over) go to the sink first.
  static long Journal(World& w, Call&& call) {
    if (w.m_journalSink && !w.m_journal.empty()) w.FlushJournal();
    w.m_journal.push_back(std::move(call));
    return w.m_journalBase + static_cast<long>(w.m_journal.size()) - 1;
  }
  // The entry of that number, or null when it is no longer kept.
  static Call* Entry(World& w, long entry) {
    const long i = entry - w.m_journalBase;
    if (entry < 0 || i < 0 || i >= static_cast<long>(w.m_journal.size())) return nullptr;
    return &w.m_journal[static_cast<std::size_t>(i)];
  }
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
  static Object* OwnerOf(const QORBaseUnknown* p) {
    FacetBase* f = Resolve(p);
    return f ? f->owner : nullptr;
  }
  static std::string NameOf(const QORBaseUnknown* p);
  static const QORMetaClass* MetaOf(Kind kind);

  // Hands out `o` through `iface` with one reference for the caller; null
  // when `o` is null or does not offer it.
  static void* HandOut(Object* o, Iface iface);
  static QORBaseUnknown* HandOutIdentity(Object* o);
  static void* HandOutIid(Object* o, const IID& iid);
  // The facet, marked lent, as its interface pointer; null as above.
  static void* Lend(Object* o, Iface iface);
  // The identity, marked lent, when `o` is of one of `kinds`; else null.
  static QORBaseUnknown* LendIdentity(Object* o);
  static QORBaseUnknown* LendIdentityOf(Object* o, Kind kind, Kind orKind);

  static void Violation(World::State& s, std::string text);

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
      Violation(s, std::string("call to ") + op + " on '" + self->owner->Name() + "' through " +
                       self->IfaceName() + " after its last reference was given back");
    }
    if (s.itemCheck) ItemBoundary(*w, self, op, subject);
    ++w->m_callCount;
    const char* iface = self ? self->IfaceName() : target;
    long entry = -1;
    if (w->m_journaling) {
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
    if (journal && w->m_journaling) {
      o.entry = Journal(*w, Call{target, op, args(), target, element, {}, {}, {}});
    }
    if (faultable) {
      const long entry = o.entry;
      o = Decide(*w, nullptr, op, target, false, entry);
      o.entry = entry;
    }
    return o;
  }
  // Applies the FailCall and the scripted faults to one call; a fault that
  // hits is marked in the call's journal entry (`entry`, -1: none).
  static Outcome Decide(World& w, const Object* target, const char* op, const char* iface,
                        bool counted, long entry);
  // A value object of the platform that client code made (nothing while
  // HostOwned is held): the audit counts it until it is destroyed, and the
  // world's lifetimes journal its construction as `type`.`type`(value=Vn...)
  // and its destruction as `type`.`gone`(value=Vn...). `args` gives the rest
  // of the arguments (", name=value..."), asked only when journaled.
  template <class Args>
  static void ValueMade(const void* p, const char* type, Args&& args) {
    World::State* s = CurrentState();
    if (s == nullptr || HostOwned::Active()) return;
    const long id = s->nextValueId++;
    s->clientValues[p] = World::State::LiveValue{type, id};
    if (s->journalLifetimes) JournalValue(type, type, id, args);
  }
  template <class Args>
  static void ValueGone(const void* p, const char* type, const char* gone, Args&& args) {
    World::State* s = CurrentState();
    if (s == nullptr) return;
    auto it = s->clientValues.find(p);
    if (it == s->clientValues.end()) return;
    const long id = it->second.id;
    s->clientValues.erase(it);
    if (s->journalLifetimes) JournalValue(type, gone, id, args);
  }
  template <class Args>
  static void JournalValue(const char* type, const char* op, long id, Args&& args) {
    EnterQuiet(
        type, op, [&] { return "value=V" + std::to_string(id) + std::string(args()); }, true,
        false);
  }
  static std::string ValueIdText(const void* p);
  // Adds to the detail of a call's journal entry the text that `text()`
  // makes: made only for a call that the journal keeps.
  template <class Text>
  static void Note(const Outcome& o, Text&& text) {
    if (o.entry >= 0) AddDetail(o, text());
  }
  static void AddDetail(const Outcome& o, const std::string& text);
  // Names the path element called in the call's journal entry.
  static void NoteElement(const Outcome& o, long element);
  // Reports an argument that client code gave back before passing it.
  static void CheckArgument(const char* op, const char* role, const QORBaseUnknown* p);
  static void CheckPathArgument(const char* op, const char* role, const QORPathElement* p);
  // The per-item check at a call that may start an item.
  static void ItemBoundary(World& w, FacetBase* self, const char* op, const Object* subject);
  // Called before the references held through `f` (or by the heap path
  // element `d`) change, so that the item check compares them at the next
  // item's start.
  static void Touch(const FacetBase& f) {
    World::State& s = *f.owner->m_world->m_state;
    if (s.itemCheck) TouchChecked(s, f);
  }
  static void TouchChecked(World::State& s, const FacetBase& f);
  static void TouchPath(const PathImpl& d);
  // A heap path element is freed: the item check forgets it.
  static void ForgetPath(World::State& s, const PathImpl* d);
  // An entry naming `p` enters (+1) or leaves (-1) a list of smart pointers.
  static void ListEntry(const QORBaseUnknown* p, long delta);
  static long PathIdOf(const QORPathElement* p);
  static std::string PathIdText(const QORPathElement* p);
  static std::string ListIdText(const void* collection);
  // A path element no longer lends the objects it lent.
  static void EndLends(PathImpl& d);

  // A new heap path element with that chain, one reference for the caller.
  // Frees the paths and identifiers of a path list that the world made (not
  // the list itself).
  static void DeletePaths(const QORRawCollPV& list);
  static QORPathElement* NewPath(const std::vector<QORBaseUnknown*>& chain);
  static QORPathElement* NewPath(const PathChain& chain);
  static std::vector<QORBaseUnknown*> ChainOf(const std::vector<Object*>& objects);
  static const PathChain& ChainOf(const QORPathElement& p);
  static std::vector<std::string> NamesOf(const QORPathElement& p);
  // The same as views of the objects' own names (and of static text for a
  // null or foreign entry).
  static std::vector<std::string_view> NameViewsOf(const QORPathElement& p);
  // A set keeps its own reference to `p` until it is emptied.
  static void Hold(Object& set, QORPathElement* p);
  // A set's first reception since it was empty makes room for what the
  // world expects it to receive (World::ExpectReceptions).
  template <class T>
  static void MakeRoom(std::vector<T>& v, const World& world) {
    if (v.empty() && v.capacity() < world.ExpectedReceptions())
      v.reserve(world.ExpectedReceptions());
  }
  // What a set holds (null for any other object).
  static std::vector<QORPathElement*>* Holds(Object& set);
  // The world goes: its sets forget what they hold without giving it back.
  static void ForgetHolds(Object& o) {
    if (std::vector<QORPathElement*>* holds = Holds(o)) holds->clear();
  }
  // Forgets `p` in every set that holds it; returns the sets' names.
  static std::string DropHolds(World::State& s, const QORPathElement* p);
  static void Unhold(QORPathElement* p);

  template <class V>
  static std::uint64_t KeyOf(const V& v) {
    return QORPlatformAccess::Words(v)[0];
  }
  template <class V>
  static void SetKey(V& v, std::uint64_t key) {
    QORPlatformAccess::Words(v)[0] = key;
  }
  static void SetText(QORUnicodeString& s, const std::string& text);
  static void* PathStorage(const QORPathElement* p) { return QORPlatformAccess::Storage(p); }
  // A heap path element whose last reference went: kept as a zombie or freed.
  static void Retire(QORPathElement* p);

  static std::unique_ptr<FacetBase> MakeFacet(Object& owner, Iface iface);
  static std::unique_ptr<FacetBase> MakeIdentity(Object& owner);
  static QORListPtrQORFrmWindow& WindowList(Object& layout);
  // The layout's own list, filled anew with its windows (left empty when
  // `withWindows` is false).
  static QORListPtrQORFrmWindow& RefillWindowList(Object& layout, bool withWindows = true);
  // A path-access object walks its next paths from the start again.
  static void RestartPaths(Object& o);
  static void ReleaseSetHolds(Object& set);
  // References kept and identifiers, collections and paths still alive.
  static std::vector<std::string> StandingProblems(World& w);

  // Every change of the references that client code holds through a facet.
  static void AddExternal(FacetBase& f, int delta) {
    const bool held = f.external > 0;
    f.external += delta;
    if (held != (f.external > 0)) f.owner->m_world->m_state->heldFacets += held ? -1 : 1;
  }

  // Journals a client's AddRef or Release when the world asks for it.
  static void JournalReference(FacetBase& f, const char* op);
  // Every reference through a facet goes here.
  static unsigned long AddRef(FacetBase& f);
  static unsigned long Release(FacetBase& f);
};

std::string IidName(const IID& iid);
bool IfaceOf(const IID& iid, Iface& out);

// The class of every plain object's identity (ObjectModeler.cpp).
extern const QORMetaClass kBaseMeta;

// Registers a value type made by client code (or by the host, while
// HostOwned is held) in the current world's audit, and forgets it.
void RegisterIn(std::unordered_set<const void*> World::State::*client,
                std::unordered_set<const void*> World::State::*host, const void* p);
void UnregisterFrom(std::unordered_set<const void*> World::State::*client,
                    std::unordered_set<const void*> World::State::*host, const void* p);

}  // namespace qorsim

// The interface identifiers of the simulated host: one family, numbered in
// the order of qorsim::Iface from 1.
#define QORSIM_DEFINE_IID(Name, n) \
  const IID IID_##Name = {         \
      0x51520000u + (n), 0x4B53, 0x5258, {0x9A, 0x51, 0x53, 0x49, 0x4D, 0x00, 0x00, (n)}}
