// QORVisualizationPaths.h: path elements, their allocation, their storage
// and their reference counting.
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "Facet.h"
#include "Internals.h"
#include "PathImpl.h"
#include "Text.h"

namespace qorsim {
namespace {

constexpr QORMetaClass kPathMeta("QORPathElement", &kBaseMeta);

// How the constructor knows whether its element is on the heap.
//
// A path element is made either by `new` (a heap element: reference
// counted, freed by its last Release, its storage in the same block) or in
// place by client code (a local, a member: its storage allocated apart).
// The constructor is the same for both and cannot be told which, so the
// element's operator new leaves a note for it: the block it has just
// allocated and where the storage sits in that block. The next path
// element constructor to run on this thread is that element's (its one
// argument is a pointer: no other element is made in between); it finds
// `this` equal to the noted block exactly when it is a heap element, and
// takes the note (sets it back to null) either way, so that an element
// made in place later never mistakes itself for a heap one.
// Thread-local, because elements may be made on several threads at once.
QORSIM_THREAD_LOCAL void* t_pendingHeapPath = nullptr;
QORSIM_THREAD_LOCAL std::size_t t_pendingImplOffset = 0;

// A heap element and its storage come in one block: the storage after the
// element, aligned.
std::size_t ImplOffset(std::size_t size) {
  return (size + alignof(PathImpl) - 1) / alignof(PathImpl) * alignof(PathImpl);
}

// Journals a call on a path element and reports a call on a released one.
template <class A>
Outcome EnterPath(const QORPathElement* self, const char* op, A&& args) {
  PathImpl* d = Impl(self);
  if (d->zombie && d->world) {
    d->world->audit.Violation(std::string("call to ") + op + " on path element " + PathText(self) +
                              " after its last release");
  }
  Outcome o = Internals::Enter(nullptr, "QORPathElement", op, args);
  Internals::NoteElement(o, d->id);
  return o;
}

}  // namespace

QORPathElement* NewPath(const std::vector<QORBaseUnknown*>& chain) {
  InHostCall serving;
  auto* p = new QORPathElement(nullptr);
  Impl(p)->chain = chain;
  return p;
}

QORPathElement* NewPath(const PathChain& chain) {
  InHostCall serving;
  auto* p = new QORPathElement(nullptr);
  Impl(p)->chain = chain;
  return p;
}

std::vector<QORBaseUnknown*> ChainOf(const std::vector<Object*>& objects) {
  std::vector<QORBaseUnknown*> chain;
  chain.reserve(objects.size());
  for (Object* o : objects) chain.push_back(o ? Internals::Identity(*o)->Base() : nullptr);
  return chain;
}

const PathChain& ChainOf(const QORPathElement& p) { return Impl(&p)->chain; }

std::vector<std::string> NamesOf(const QORPathElement& p) {
  const std::vector<std::string_view> views = NameViewsOf(p);
  return std::vector<std::string>(views.begin(), views.end());
}

std::vector<std::string_view> NameViewsOf(const QORPathElement& p) {
  const PathChain& chain = Impl(&p)->chain;
  std::vector<std::string_view> names;
  names.reserve(chain.size());
  for (QORBaseUnknown* o : chain) {
    const FacetBase* f = o ? Internals::Resolve(o) : nullptr;
    std::string_view name = o == nullptr ? "<null>" : "<foreign>";
    if (f != nullptr) name = f->owner->Name();
    names.push_back(name);
  }
  return names;
}

void Unhold(QORPathElement* p) {
  PathImpl* d = Impl(p);
  --d->internal;
  if (d->heap && d->external <= 0 && d->internal <= 0) Retire(p);
}

void Retire(QORPathElement* p) {
  PathImpl* d = Impl(p);
  EndLends(*d);
  if (d->world && d->world->keepReleasedPaths) {
    d->zombie = true;
    return;
  }
  // Freed by its last release, as it should be: nothing for the destructor
  // to report.
  if (d->world) {
    UnlinkHeap(*d->world, d);
    d->world->audit.ForgetPath(d);
  }
  d->world = nullptr;
  delete p;
}

long PathIdOf(const QORPathElement* p) {
  return p ? static_cast<const PathImpl*>(PathStorage(p))->id : 0;
}

void EndLends(PathImpl& d) {
  if (!d.extras) return;
  for (FacetBase* f : d.extras->lends) --f->pathLends;
  d.extras->lends.clear();
}

}  // namespace qorsim

using qorsim::FacetBase;
using qorsim::Iface;
using qorsim::Internals;
using qorsim::Kind;
using qorsim::Object;
using qorsim::Outcome;
using qorsim::PathImpl;
using qorsim::World;

namespace qorsim {
namespace {
// The allocation, journaled with the world's lifetimes; true when a scripted
// fault makes it yield nothing. `form()` makes the arguments after the size.
template <class Form>
bool AllocationRefused(Form&& form, std::size_t size) {
  World::State* s = Internals::CurrentState();
  const bool journal = s != nullptr && Internals::JournalOf(*s->world).Lifetimes();
  try {
    Outcome o = Internals::EnterQuiet(
        "QORPathElement", "operator new",
        [&] { return Preceded(IntArg("size", static_cast<long long>(size)), form()); }, journal,
        true);
    return o.faulted && (o.kind == FaultKind::Fail || o.kind == FaultKind::SucceedEmpty);
  } catch (const InjectedFault&) {
    return true;
  }
}

// Journals, with the world's lifetimes, the making and the end of a path
// element that is not made on the heap (a heap one shows its operator new and
// its references).
void JournalLocalPath(const PathImpl& d, const char* op) {
  if (!Internals::JournalOf(*d.world->world).Lifetimes() || HostOwned::Active()) return;
  Internals::EnterQuiet(
      "QORPathElement", op,
      [&] {
        return ArgList{MakeArg("path", Arg::Type::PathId, false, d.id), ChainArg("chain", d.chain)};
      },
      true, false, d.id);
}
}  // namespace
}  // namespace qorsim

void* QORPathElement::operator new(std::size_t size) {
  if (qorsim::AllocationRefused([] { return qorsim::ArgList(); }, size)) throw std::bad_alloc();
  void* p = ::operator new(qorsim::ImplOffset(size) + sizeof(PathImpl));
  qorsim::t_pendingHeapPath = p;
  qorsim::t_pendingImplOffset = qorsim::ImplOffset(size);
  return p;
}
void* QORPathElement::operator new(std::size_t size, const char* file, const char* function,
                                   int line) noexcept {
  const auto form = [&] {
    return qorsim::ArgList{qorsim::TextArg("file", file), qorsim::TextArg("function", function),
                           qorsim::IntArg("line", line)};
  };
  if (qorsim::AllocationRefused(form, size)) return nullptr;
  void* p = ::operator new(qorsim::ImplOffset(size) + sizeof(PathImpl), std::nothrow);
  qorsim::t_pendingHeapPath = p;
  qorsim::t_pendingImplOffset = qorsim::ImplOffset(size);
  return p;
}
// The block came from ::operator new in the class's own operator new: GCC,
// seeing only the class's allocation function once this is inlined, takes
// the pair for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void QORPathElement::operator delete(void* storage) { ::operator delete(storage); }
void QORPathElement::operator delete(void* storage, const char*, const char*, int) {
  ::operator delete(storage);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

QORPathElement::QORPathElement(QORBaseUnknown* object) {
  // Made by the operator new just before (see t_pendingHeapPath), or in place.
  const bool heap = qorsim::t_pendingHeapPath == static_cast<void*>(this);
  qorsim::t_pendingHeapPath = nullptr;
  auto* d = heap ? new (reinterpret_cast<char*>(this) + qorsim::t_pendingImplOffset) PathImpl
                 : new PathImpl;
  if (heap) d->offsetInBlock = static_cast<std::uint16_t>(qorsim::t_pendingImplOffset);
  d->heap = heap;
  d->world = Internals::CurrentState();
  if (d->world) d->world->audit.TouchPath(*d);
  // A heap element starts with its maker's reference.
  d->external = d->heap ? 1 : 0;
  if (object) d->chain.push_back(object);
  if (d->world) {
    d->id = d->world->nextPathId++;
    if (d->heap) {
      d->world->audit.PathsHeld(1);
      LinkHeap(*d->world, d);
    } else {
      d->world->localPaths.insert(d);
      qorsim::JournalLocalPath(*d, "QORPathElement");
    }
  }
  m_impl = d;
}

QORPathElement::~QORPathElement() {
  PathImpl* d = qorsim::Impl(this);
  qorsim::EndLends(*d);
  if (d->world && !d->heap) {
    d->world->localPaths.erase(d);
    qorsim::JournalLocalPath(*d, "~QORPathElement");
  }
  if (d->world) {
    if (d->internal > 0) {
      // The sets forget it, so that emptying them touches no freed element.
      const std::string holders = Internals::DropHolds(*d->world, this);
      d->world->audit.Violation("path element " + qorsim::PathText(this) + " destroyed while " +
                                holders + " holds it");
    }
    if (d->heap) {
      // A heap element is freed by its last Release (see Retire), never
      // deleted by its users.
      d->world->audit.Violation("heap path element " + qorsim::PathText(this) +
                                " deleted directly instead of released");
      if (!d->zombie && d->external > 0) d->world->audit.PathsHeld(-1);
      UnlinkHeap(*d->world, d);
      d->world->audit.ForgetPath(d);
    } else if (d->external != 0) {
      d->world->audit.Violation("local path element " + qorsim::PathText(this) +
                                " destroyed with " + std::to_string(d->external) +
                                " reference(s) still counted");
    }
  }
  // A heap element's storage goes with its block (operator delete).
  if (d->heap) {
    d->~PathImpl();
  } else {
    delete d;
  }
}

const QORMetaClass* QORPathElement::MetaObject() { return &qorsim::kPathMeta; }

namespace qorsim {
namespace {
void JournalPathReference(const QORPathElement* p, const char* op) {
  World::State* s = Internals::CurrentState();
  if (s == nullptr || !Internals::JournalOf(*s->world).References()) return;
  Internals::EnterQuiet(
      "QORPathElement", op, [&] { return ArgList{PathArg("path", p)}; }, true, false, Impl(p)->id);
}
}  // namespace
}  // namespace qorsim

unsigned long QORPathElement::AddRef() {
  PathImpl* d = qorsim::Impl(this);
  qorsim::JournalPathReference(this, "AddRef");
  if (d->zombie && d->world) {
    d->world->audit.Violation("AddRef on path element " + qorsim::PathText(this) +
                              " after its last release");
  }
  if (d->world) d->world->audit.TouchPath(*d);
  if (d->heap && !d->zombie && d->external == 0 && d->world) d->world->audit.PathsHeld(1);
  return static_cast<unsigned long>(++d->external + d->internal);
}

unsigned long QORPathElement::Release() {
  PathImpl* d = qorsim::Impl(this);
  qorsim::JournalPathReference(this, "Release");
  if (d->zombie || d->external <= 0) {
    if (d->world) {
      d->world->audit.Violation("path element " + qorsim::PathText(this) +
                                " released once more than it was referenced");
    }
    return 0;
  }
  if (d->world) d->world->audit.TouchPath(*d);
  --d->external;
  if (d->heap && d->external == 0 && d->world) d->world->audit.PathsHeld(-1);
  const long left = d->external + d->internal;
  if (d->heap && left <= 0) {
    qorsim::Retire(this);
    return 0;
  }
  return static_cast<unsigned long>(left);
}

const QORMetaClass* QORPathElement::GetMetaObject() const { return &qorsim::kPathMeta; }
int QORPathElement::IsA(const char* className) const {
  return std::strcmp(className, "QORPathElement") == 0;
}
int QORPathElement::IsAKindOf(const char* className) const {
  return IsA(className) || std::strcmp(className, "QORBaseUnknown") == 0;
}

QORPathElement* QORPathElement::Clone() const {
  Outcome o = qorsim::EnterPath(this, "Clone",
                                [&] { return qorsim::ArgList{qorsim::PathArg("path", this)}; });
  if (o.Skip()) return nullptr;
  qorsim::InHostCall serving;
  QORPathElement* clone = qorsim::NewPath(qorsim::Impl(this)->chain);
  Internals::Note(o, [&] { return qorsim::ArgList{qorsim::PathIdArg("yields", clone)}; });
  return clone;
}

HRESULT QORPathElement::AddFatherElement(QORBaseUnknown* object) {
  Outcome o = qorsim::EnterPath(this, "AddFatherElement", [&] {
    return qorsim::ArgList{qorsim::NameArg("object", Internals::NameOf(object))};
  });
  if (o.Skip()) return o.hr;
  auto& chain = qorsim::Impl(this)->chain;
  chain.insert(chain.begin(), object);
  return o.Result(S_OK);
}

HRESULT QORPathElement::AddChildElement(QORBaseUnknown* object, QORBaseUnknown* father) {
  qorsim::CheckArgument("AddChildElement", "object", object);
  qorsim::CheckArgument("AddChildElement", "father", father);
  Outcome o = qorsim::EnterPath(this, "AddChildElement", [&] {
    return qorsim::ArgList{qorsim::NameArg("object", object), qorsim::NameArg("father", father)};
  });
  if (o.Skip()) return o.hr;
  if (object == nullptr) return E_INVALIDARG;
  auto& chain = qorsim::Impl(this)->chain;
  if (father == nullptr) {
    chain.push_back(object);
    return o.Result(S_OK);
  }
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (chain[i] == father) {
      chain.resize(i + 1);
      chain.push_back(object);
      return o.Result(S_OK);
    }
  }
  return E_FAIL;
}

HRESULT QORPathElement::AddBrotherElement(QORBaseUnknown* object) {
  Outcome o = qorsim::EnterPath(this, "AddBrotherElement", [&] {
    return qorsim::ArgList{qorsim::NameArg("object", Internals::NameOf(object))};
  });
  if (o.Skip()) return o.hr;
  auto& chain = qorsim::Impl(this)->chain;
  if (chain.empty()) return E_FAIL;
  chain.back() = object;
  return o.Result(S_OK);
}

HRESULT QORPathElement::RemoveElement(QORBaseUnknown* object) {
  Outcome o = qorsim::EnterPath(this, "RemoveElement", [&] {
    return qorsim::ArgList{qorsim::NameArg("object", Internals::NameOf(object))};
  });
  if (o.Skip()) return o.hr;
  auto& chain = qorsim::Impl(this)->chain;
  for (auto it = chain.begin(); it != chain.end(); ++it) {
    if (*it == object) {
      chain.erase(it);
      return o.Result(S_OK);
    }
  }
  return E_FAIL;
}

QORPathElement* QORPathElement::GetSubPath(int first, int last) const {
  Outcome o = qorsim::EnterPath(this, "GetSubPath", [&] {
    return qorsim::ArgList{qorsim::IntArg("first", first), qorsim::IntArg("last", last)};
  });
  const auto& chain = qorsim::Impl(this)->chain;
  if (o.Skip() || first < 1 || last < first || last > static_cast<int>(chain.size()))
    return nullptr;
  qorsim::InHostCall serving;
  QORPathElement* sub = qorsim::NewPath(
      std::vector<QORBaseUnknown*>(chain.begin() + (first - 1), chain.begin() + last));
  Internals::Note(o, [&] { return qorsim::ArgList{qorsim::PathIdArg("yields", sub)}; });
  return sub;
}

QORBaseUnknown* QORPathElement::FindElement(const IID& iid) const {
  Outcome o = qorsim::EnterPath(this, "FindElement", [&] {
    return qorsim::ArgList{qorsim::TextArg("iid", qorsim::IidName(iid))};
  });
  if (o.Skip()) return nullptr;
  qorsim::InHostCall serving;
  for (QORBaseUnknown* e : qorsim::Impl(this)->chain) {
    if (e == nullptr) continue;
    Object* owner = qorsim::OwnerOf(e);
    if (owner == nullptr) continue;
    if (iid == CLSID_QORBaseUnknown) return qorsim::HandOutIdentity(owner);
    Iface iface;
    if (qorsim::IfaceOf(iid, iface)) {
      if (FacetBase* f = Internals::FacetOf(*owner, iface)) {
        Internals::Touch(*f);
        Internals::AddExternal(*f, 1);
        return f->Base();
      }
    }
  }
  return nullptr;
}

int QORPathElement::Search(const QORBaseUnknown* object) const {
  const auto& chain = qorsim::Impl(this)->chain;
  const PathImpl* d = qorsim::Impl(this);
  for (std::size_t i = d->extras ? static_cast<std::size_t>(d->extras->searchOffset) : 0;
       i < chain.size(); ++i) {
    if (chain[i] == object) return static_cast<int>(i) + 1;
  }
  return 0;
}
void QORPathElement::SetOffsetForSearch(int offset) {
  qorsim::Impl(this)->Extra().searchOffset = offset < 0 ? 0 : offset;
}
void QORPathElement::SetInteractiveContext(QORBaseUnknown* context) {
  qorsim::Impl(this)->Extra().context = context;
}
QORBaseUnknown* QORPathElement::GetInteractiveContext() const {
  const PathImpl* d = qorsim::Impl(this);
  return d->extras ? d->extras->context : nullptr;
}
QORBaseUnknown* QORPathElement::FindObject(const char* className) const {
  for (QORBaseUnknown* e : qorsim::Impl(this)->chain) {
    if (e && e->IsAKindOf(className)) return e;
  }
  return nullptr;
}
HRESULT QORPathElement::RemoveChildElement() {
  auto& chain = qorsim::Impl(this)->chain;
  if (chain.empty()) return E_FAIL;
  chain.pop_back();
  return S_OK;
}

int QORPathElement::GetSize() const {
  Outcome o = qorsim::EnterPath(this, "GetSize",
                                [&] { return qorsim::ArgList{qorsim::PathArg("path", this)}; });
  if (o.Skip()) return 0;
  return static_cast<int>(qorsim::Impl(this)->chain.size());
}

void QORPathElement::InitToTopElement() {
  qorsim::EnterPath(this, "InitToTopElement", [] { return qorsim::ArgList(); });
  qorsim::Impl(this)->cursor = 0;
}

QORBaseUnknown* QORPathElement::NextChildElement() {
  Outcome o = qorsim::EnterPath(this, "NextChildElement", [] { return qorsim::ArgList(); });
  PathImpl* d = qorsim::Impl(this);
  if (o.Skip() || d->cursor >= d->chain.size()) return nullptr;
  QORBaseUnknown* e = d->chain[d->cursor++];
  // The objects of a path are lent to whoever walks it, for as long as the
  // path lives.
  FacetBase* f = Internals::Resolve(e);
  if (f) {
    std::vector<FacetBase*>& lends = d->Extra().lends;
    if (std::find(lends.begin(), lends.end(), f) == lends.end()) {
      lends.push_back(f);
      ++f->pathLends;
    }
  }
  return e;
}
