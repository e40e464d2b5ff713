// The platform's classes and static services, served by the world bound to
// the calling thread.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "Internals.h"
#include "PathImpl.h"

using qorsim::Internals;
using qorsim::Kv;
using qorsim::Outcome;
using qorsim::PathImpl;

// ---- identifiers

#define QORSIM_DEFINE_IID(Name, n) \
  const IID IID_##Name = {         \
      0x51520000u + (n), 0x4B53, 0x5258, {0x9A, 0x51, 0x53, 0x49, 0x4D, 0x00, 0x00, (n)}}

// QORSIM_DEFINE_IID adds its number to the first field and repeats it in the last byte, so
// QORIPLMPort with 8 starts 0x51520008 and ends 0x08. This id has the same pattern with 0, which
// is why the interfaces count from 1. Each number must stay unique and fit in a byte.
const CLSID CLSID_QORBaseUnknown = {
    0x51520000u, 0x4B53, 0x5258, {0x9A, 0x51, 0x53, 0x49, 0x4D, 0x00, 0x00, 0x00}};
QORSIM_DEFINE_IID(QORIPLMComponent, 1);
QORSIM_DEFINE_IID(QORIPLMComponentsSet, 2);
QORSIM_DEFINE_IID(QORIPLMNavReference, 3);
QORSIM_DEFINE_IID(QORIPLMNavInstance, 4);
QORSIM_DEFINE_IID(QORIPLMNavRepReference, 5);
QORSIM_DEFINE_IID(QORIPLMNavRepInstance, 6);
QORSIM_DEFINE_IID(QORIPLMNavOccurrence, 7);
QORSIM_DEFINE_IID(QORIPLMPort, 8);
QORSIM_DEFINE_IID(QORILinkableObject, 9);
QORSIM_DEFINE_IID(QORIPrdObject, 10);
QORSIM_DEFINE_IID(QORIPrdInstance, 11);
QORSIM_DEFINE_IID(QORIInstance, 12);
QORSIM_DEFINE_IID(QORIAdpType, 13);
QORSIM_DEFINE_IID(QORIType, 14);
QORSIM_DEFINE_IID(QORIBuildPath, 15);
QORSIM_DEFINE_IID(QORIPathAccess, 16);
QORSIM_DEFINE_IID(QORIImmUITreeNode, 17);
QORSIM_DEFINE_IID(QORIImmUITreeNodeProperties, 18);
QORSIM_DEFINE_IID(QORIContentHighlight, 19);
QORSIM_DEFINE_IID(QORIKeloXManager, 20);

namespace qorsim {
namespace {

// The position of an entry in kIfaces is its Iface value: IfaceName and IfaceId index the table
// directly, and IfaceOf casts the position it found back to the enum. A new interface therefore
// goes at the same place here as in Iface. An entry left out at the end would hold a null iid,
// which IfaceOf dereferences.
struct IfaceEntry {
  const IID* iid;
  const char* name;
};

// In the order of Iface.
const IfaceEntry kIfaces[kIfaceCount] = {
    {&IID_QORIPLMComponent, "QORIPLMComponent"},
    {&IID_QORIPLMComponentsSet, "QORIPLMComponentsSet"},
    {&IID_QORIPLMNavReference, "QORIPLMNavReference"},
    {&IID_QORIPLMNavInstance, "QORIPLMNavInstance"},
    {&IID_QORIPLMNavRepReference, "QORIPLMNavRepReference"},
    {&IID_QORIPLMNavRepInstance, "QORIPLMNavRepInstance"},
    {&IID_QORIPLMNavOccurrence, "QORIPLMNavOccurrence"},
    {&IID_QORIPLMPort, "QORIPLMPort"},
    {&IID_QORILinkableObject, "QORILinkableObject"},
    {&IID_QORIPrdObject, "QORIPrdObject"},
    {&IID_QORIPrdInstance, "QORIPrdInstance"},
    {&IID_QORIInstance, "QORIInstance"},
    {&IID_QORIAdpType, "QORIAdpType"},
    {&IID_QORIType, "QORIType"},
    {&IID_QORIBuildPath, "QORIBuildPath"},
    {&IID_QORIPathAccess, "QORIPathAccess"},
    {&IID_QORIImmUITreeNode, "QORIImmUITreeNode"},
    {&IID_QORIImmUITreeNodeProperties, "QORIImmUITreeNodeProperties"},
    {&IID_QORIContentHighlight, "QORIContentHighlight"},
    {&IID_QORIKeloXManager, "QORIKeloXManager"},
};

// The parent links are what QORBaseUnknown::IsAKindOf walks, and they end at this entry, whose
// parent is null. A child takes the address of its parent, so the parent has to be declared first.
constexpr QORMetaClass kBaseMeta("QORBaseUnknown", nullptr);
constexpr QORMetaClass kEditorMeta("QORFrmEditor", &kBaseMeta);
constexpr QORMetaClass kObjectEditorMeta("QORFrmObjectEditor", &kEditorMeta);
constexpr QORMetaClass kWindowMeta("QORFrmWindow", &kBaseMeta);
constexpr QORMetaClass kLayoutMeta("QORFrmLayout", &kBaseMeta);
constexpr QORMetaClass kCsoMeta("QORCSO", &kBaseMeta);
constexpr QORMetaClass kHsoMeta("QORHSO", &kBaseMeta);
constexpr QORMetaClass kPathMeta("QORPathElement", &kBaseMeta);

// Yields "[A/B]" for a chain of A and B and "[]" for an empty one. A separator is put in once some
// text has been gathered, which keeps it off the front.
std::string PathName(const QORPathElement& p) {
  std::string out;
  for (const std::string& n : Internals::NamesOf(p)) out += (out.empty() ? "" : "/") + n;
  return "[" + out + "]";
}

// Meant for journal text, so it yields a string in each case instead of failing: a zero key is
// told apart before the lookup, and a key without an object, or a thread without a world, gives
// the number itself.
std::string IdName(const QORPLMID& id) {
  World* w = Internals::Current();
  const std::uint64_t key = Internals::KeyOf(id);
  if (key == 0) return "<null id>";
  Object* o = w ? w->FindByKey(key) : nullptr;
  return o ? o->Name() : "<unknown id " + std::to_string(key) + ">";
}

template <class A>
Outcome EnterStatic(const char* cls, const char* op, A&& args, const Object* subject = nullptr) {
  // args is a callable that builds the argument text, so nothing is formatted unless Enter calls
  // it. Callers pass temporary lambdas that capture by reference, so it must not be kept beyond
  // this call.
  return Internals::Enter(nullptr, cls, op, args, subject);
}
Outcome EnterStatic(const char* cls, const char* op) {
  return Internals::Enter(nullptr, cls, op, [] { return std::string(); });
}

// Takes two members of the world's state and files p in one of them, by whether HostOwned is
// active on construction. That keeps the host's own lists and ids apart from those of client code.
// With no world bound, nothing is filed.
void RegisterIn(std::unordered_set<const void*> World::State::*client,
                std::unordered_set<const void*> World::State::*host, const void* p) {
  if (World::State* s = Internals::CurrentState()) {
    ((*s).*(HostOwned::Active() ? host : client)).insert(p);
  }
}
// Does not ask HostOwned again, since it may stand differently now than when the object was made.
// It tries the client set and turns to the host set when nothing was erased there.
void UnregisterFrom(std::unordered_set<const void*> World::State::*client,
                    std::unordered_set<const void*> World::State::*host, const void* p) {
  if (World::State* s = Internals::CurrentState()) {
    if (((*s).*client).erase(p) == 0) ((*s).*host).erase(p);
  }
}

PathImpl* Impl(const QORPathElement* p) {
  return static_cast<PathImpl*>(Internals::PathStorage(p));
}

// Journals a call on a path element and reports a call on a released one.
template <class A>
Outcome EnterPath(const QORPathElement* self, const char* op, A&& args) {
  // A zombie is reported, but the call still goes on to Enter and to the method's own work. That
  // works because Retire leaves the storage of a zombie in place.
  PathImpl* d = Impl(self);
  if (d->zombie && d->world) {
    Internals::Violation(*d->world, std::string("call to ") + op + " on path element " +
                                        PathName(*self) + " after its last release");
  }
  Outcome o = Internals::Enter(nullptr, "QORPathElement", op, args);
  Internals::Note(o, "", d->id);
  return o;
}

// Callers use this on an out parameter before they write it, so the journal shows what the caller
// passed in, not what the call yields.
std::string OutText(const void* p) { return p ? "set" : "null"; }

// The detail of an operation that appends to a typed list.
template <class List>
std::string ListText(const List& list) {
  return Kv("list", Internals::ListIdText(&QORPlatformAccess::Raw(list))) + ", " +
         Kv("size", list.Size());
}

// Carries an address from operator new to the constructor, which has no other way to know that it
// builds a heap element. The constructor clears it at once, so it is set just between the two
// steps. It is per thread, so that allocations on two threads do not mix.
thread_local void* t_pendingHeapPath = nullptr;

}  // namespace

const char* IfaceName(Iface iface) { return kIfaces[static_cast<int>(iface)].name; }
const IID& IfaceId(Iface iface) { return *kIfaces[static_cast<int>(iface)].iid; }

// The base class id is tested by itself because it has no entry in kIfaces and no Iface value.
std::string IidName(const IID& iid) {
  if (iid == CLSID_QORBaseUnknown) return "CLSID_QORBaseUnknown";
  Iface iface;
  if (IfaceOf(iid, iface)) return std::string("IID_") + IfaceName(iface);
  return "<unknown iid>";
}

// Writes out on a match and leaves it as it was otherwise, so callers must test the result before
// they read it.
bool IfaceOf(const IID& iid, Iface& out) {
  for (int i = 0; i < kIfaceCount; ++i) {
    if (*kIfaces[i].iid == iid) {
      out = static_cast<Iface>(i);
      return true;
    }
  }
  return false;
}

std::string HrText(HRESULT hr) {
  char buf[16];
  // The cast gives %X the unsigned value it expects: a result of -1 prints as 0xFFFFFFFF. The text
  // takes ten characters and a terminator, which fits the 16 bytes.
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

// The return after the switch serves a value outside the listed kinds. With no default label, a
// compiler can still warn when a new Kind has no case here.
const QORMetaClass* Internals::MetaOf(Kind kind) {
  switch (kind) {
    case Kind::Plain:
      return &kBaseMeta;
    case Kind::Editor:
      return &kEditorMeta;
    case Kind::ObjectEditor:
      return &kObjectEditorMeta;
    case Kind::Window:
      return &kWindowMeta;
    case Kind::Layout:
      return &kLayoutMeta;
    case Kind::SelectionSet:
      return &kCsoMeta;
    case Kind::HighlightSet:
      return &kHsoMeta;
  }
  return &kBaseMeta;
}

// The new element goes through QORPathElement's own operator new, so it counts as a heap element
// and starts with one external reference. That reference passes to the caller, who gives it back
// with Release. The guard marks the allocation and construction as the host's own work.
QORPathElement* Internals::NewPath(const std::vector<QORBaseUnknown*>& chain) {
  InHostCall serving;
  auto* p = new QORPathElement(nullptr);
  Impl(p)->chain = chain;
  return p;
}

// A null object becomes a null entry instead of being dropped, so positions in the chain match
// positions in the input.
std::vector<QORBaseUnknown*> Internals::ChainOf(const std::vector<Object*>& objects) {
  std::vector<QORBaseUnknown*> chain;
  chain.reserve(objects.size());
  for (Object* o : objects) chain.push_back(o ? Identity(*o)->Base() : nullptr);
  return chain;
}

const std::vector<QORBaseUnknown*>& Internals::ChainOf(const QORPathElement& p) {
  return Impl(&p)->chain;
}

std::vector<std::string> Internals::NamesOf(const QORPathElement& p) {
  std::vector<std::string> names;
  for (QORBaseUnknown* o : Impl(&p)->chain) names.push_back(o ? NameOf(o) : "<null>");
  return names;
}

void Internals::Hold(Object& set, QORPathElement* p) {
  PathImpl* d = Impl(p);
  // A zombie must not gain a hold: a later Unhold would bring its counts to zero and retire it a
  // second time. It is reported when it has a world, and the set stays as it was.
  if (d->zombie) {
    if (d->world) {
      Violation(*d->world, "path element " + PathName(*p) + " given to '" + set.Name() +
                               "' after its last release");
    }
    return;
  }
  // The count and the entry in the set's holds go up together. Unhold lowers the count alone, so
  // whoever calls it has to deal with the entry.
  ++d->internal;
  Holds(set).push_back(p);
}

// The last hold can outlive the client's references. With external at 0 and internal at 1, this
// call brings both to 0 and the heap element is retired here instead of in Release. A local
// element is left alone, as its scope ends its life.
void Internals::Unhold(QORPathElement* p) {
  PathImpl* d = Impl(p);
  --d->internal;
  if (d->heap && d->external <= 0 && d->internal <= 0) Internals::Retire(p);
}

void Internals::Retire(QORPathElement* p) {
  PathImpl* d = Impl(p);
  // Lends end here and not just in the destructor, because a zombie returns below without being
  // destroyed, and its lent facets would otherwise stay counted.
  EndLends(*d);
  if (d->world && d->world->keepReleasedPaths) {
    d->zombie = true;
    return;
  }
  // Freed by its last release, as it should be: nothing for the destructor
  // to report.
  if (d->world) d->world->heapPaths.erase(d);
  // The destructor makes its reports under a test of world, and a heap element that still has one
  // there is taken as deleted by its user. Clearing it first is what marks this delete as the
  // proper one.
  d->world = nullptr;
  delete p;
}

// The string owns this buffer and its destructor frees it with delete[], so it has to come from
// new[]. Length leaves out the terminator: "abc" takes 4 bytes and has length 3.
void Internals::SetText(QORUnicodeString& s, const std::string& text) {
  char*& storage = QORPlatformAccess::Text(s);
  delete[] storage;
  storage = new char[text.size() + 1];
  std::memcpy(storage, text.c_str(), text.size() + 1);
  QORPlatformAccess::Length(s) = static_cast<int>(text.size());
}

}  // namespace qorsim

using qorsim::FacetBase;
using qorsim::Iface;
using qorsim::Kind;
using qorsim::Object;
using qorsim::World;

// ---- object modeler

HRESULT QORBaseUnknown::QueryInterface(const IID& iid, void** oObject) {
  // The base class answers for its own id alone. For another id the out pointer is cleared before
  // the failure is returned, so a caller that ignores the result finds null and not a stale
  // pointer.
  if (oObject == nullptr) return E_POINTER;
  if (iid == CLSID_QORBaseUnknown) {
    AddRef();
    *oObject = this;
    return S_OK;
  }
  *oObject = nullptr;
  return E_NOINTERFACE;
}
// No count is kept at this level: AddRef and Release both answer 1 and Release frees nothing. A
// class whose lifetime depends on references needs its own pair, as QORPathElement has.
unsigned long QORBaseUnknown::AddRef() { return 1; }
unsigned long QORBaseUnknown::Release() { return 1; }
// This and the calls below down to the name-based QueryInterface are refused with E_NOTIMPL. Those
// with an output that could be read afterwards clear it first, if the caller gave one.
HRESULT QORBaseUnknown::GetTypeInfoCount(unsigned int* oCount) {
  if (oCount) *oCount = 0;
  return E_NOTIMPL;
}
HRESULT QORBaseUnknown::GetTypeInfo(unsigned int, unsigned long, void** oInfo) {
  if (oInfo) *oInfo = nullptr;
  return E_NOTIMPL;
}
HRESULT QORBaseUnknown::GetIDsOfNames(const IID&, wchar_t**, unsigned int, unsigned long, long*) {
  return E_NOTIMPL;
}
HRESULT QORBaseUnknown::Invoke(long, const IID&, unsigned long, unsigned short, void*, void*, void*,
                               unsigned int*) {
  return E_NOTIMPL;
}
HRESULT QORBaseUnknown::QueryInterface(const char*, void** oObject) {
  if (oObject) *oObject = nullptr;
  return E_NOTIMPL;
}
QORBaseUnknown::~QORBaseUnknown() = default;
const QORMetaClass* QORBaseUnknown::GetMetaObject() const { return &qorsim::kBaseMeta; }
// Matches the exact class, while IsAKindOf also accepts its parents. For an object whose class is
// QORFrmObjectEditor, IsA("QORFrmEditor") gives 0 and IsAKindOf gives 1. Both compare with strcmp,
// so className must not be null.
int QORBaseUnknown::IsA(const char* className) const {
  return std::strcmp(GetMetaObject()->GetName(), className) == 0;
}
int QORBaseUnknown::IsAKindOf(const char* className) const {
  for (const QORMetaClass* m = GetMetaObject(); m; m = m->GetParent()) {
    if (std::strcmp(m->GetName(), className) == 0) return 1;
  }
  return 0;
}
QORBaseUnknown* QORBaseUnknown::GetImpl(int) const { return nullptr; }
void QORBaseUnknown::SetImpl(QORBaseUnknown*) {}
int QORBaseUnknown::IsNull() const { return 0; }
int QORBaseUnknown::IsEqual(const QORBaseUnknown* other) const { return other == this; }
void QORBaseUnknown::ChangeComponentState(int, int, int) {}

QORBaseUnknown* QORSysDynamicCast(const QORMetaClass* meta, const QORBaseUnknown* object,
                                  const char* className) {
  Internals::CheckArgument("QORSysDynamicCast", "object", object);
  Outcome o = qorsim::EnterStatic(
      "QORSys", "QORSysDynamicCast",
      [&] {
        return Kv("meta", meta ? meta->GetName() : "<null>") + ", " +
               Kv("object", object ? Internals::NameOf(object) : "<null>") + ", " +
               Kv("className", className ? className : "<null>");
      },
      Internals::OwnerOf(object));
  // Tested after the call is entered, so that a cast of null is journaled and can meet a fault
  // like any other call.
  if (o.Skip() || object == nullptr || meta == nullptr) return nullptr;
  // Only an object's identity is an instance of a class; its interfaces
  // are not.
  FacetBase* f = Internals::Resolve(object);
  const QORMetaClass* actual = object->GetMetaObject();
  // When Resolve yields no facet there is no identity to compare with, and the class alone
  // decides.
  if (f != nullptr && Internals::Identity(*f->owner) != f) return nullptr;
  // The result is the same pointer with its const taken off. No reference is added here, so the
  // caller has no extra one to release.
  return actual->IsAKindOf(meta) ? const_cast<QORBaseUnknown*>(object) : nullptr;
}

void ThrowErrorNullVar(const char* varType) { throw QORNullVarError(varType); }

// ---- application frame

QORFrmEditor* QORFrmEditor::GetCurrentEditor() {
  Outcome o = qorsim::EnterStatic("QORFrmEditor", "GetCurrentEditor");
  World* w = Internals::Current();
  if (o.Skip() || w == nullptr) return nullptr;
  // The cast is unchecked, so the kinds named here have to be ones whose class is a QORFrmEditor.
  // Kind::ObjectEditor qualifies, since its metaclass has kEditorMeta as parent.
  return static_cast<QORFrmEditor*>(
      Internals::LendIdentityOf(w->CurrentEditor(), Kind::Editor, Kind::ObjectEditor));
}
const QORMetaClass* QORFrmEditor::MetaObject() { return &qorsim::kEditorMeta; }
const QORMetaClass* QORFrmObjectEditor::MetaObject() { return &qorsim::kObjectEditorMeta; }

QORFrmLayout* QORFrmLayout::GetCurrentLayout() {
  Outcome o = qorsim::EnterStatic("QORFrmLayout", "GetCurrentLayout");
  World* w = Internals::Current();
  if (o.Skip() || w == nullptr) return nullptr;
  return static_cast<QORFrmLayout*>(
      Internals::LendIdentityOf(w->CurrentLayout(), Kind::Layout, Kind::Layout));
}

// ---- visualization paths

namespace qorsim {
namespace {
// The allocation, journaled with the world's lifetimes; true when a scripted
// fault makes it yield nothing.
bool AllocationRefused(const char* form, std::size_t size) {
  // EnterQuiet is called whether or not lifetimes are journaled, since its outcome also carries
  // the fault. Fail and SucceedEmpty both refuse the memory; with another kind of fault that
  // returns normally, the allocation goes ahead.
  World::State* s = Internals::CurrentState();
  const bool journal = s != nullptr && s->journalLifetimes;
  // A fault thrown as an exception is turned into a refusal here. One of the two callers is
  // noexcept, and an exception leaving it would end the program.
  try {
    Outcome o = Internals::EnterQuiet(
        "QORPathElement", "operator new",
        [&] { return Kv("size", static_cast<long long>(size)) + std::string(form); }, journal,
        true);
    return o.faulted && (o.kind == FaultKind::Fail || o.kind == FaultKind::SucceedEmpty);
  } catch (const InjectedFault&) {
    return true;
  }
}
}  // namespace
}  // namespace qorsim

// The address is noted after the allocation has succeeded, so a refused one leaves nothing pending
// for the next constructor to compare with.
void* QORPathElement::operator new(std::size_t size) {
  if (qorsim::AllocationRefused("", size)) throw std::bad_alloc();
  void* p = ::operator new(size);
  qorsim::t_pendingHeapPath = p;
  return p;
}
// Refusal gives null instead of an exception. As this form is noexcept, the new expression tests
// for null and skips the constructor, so the caller gets a null pointer it has to check.
void* QORPathElement::operator new(std::size_t size, const char* file, const char* function,
                                   int line) noexcept {
  const std::string form = ", " + Kv("file", file ? file : "<null>") + ", " +
                           Kv("function", function ? function : "<null>") + ", " + Kv("line", line);
  if (qorsim::AllocationRefused(form.c_str(), size)) return nullptr;
  void* p = ::operator new(size, std::nothrow);
  qorsim::t_pendingHeapPath = p;
  return p;
}
void QORPathElement::operator delete(void* storage) { ::operator delete(storage); }
// Matches the form of operator new with file, function and line. The language calls it when the
// constructor throws after that form has allocated; an ordinary delete uses the one above.
void QORPathElement::operator delete(void* storage, const char*, const char*, int) {
  ::operator delete(storage);
}

QORPathElement::QORPathElement(QORBaseUnknown* object) {
  auto* d = new PathImpl;
  d->self = this;
  // A local element has an address that no pending allocation matches, so it comes out as not
  // heap. The note is cleared in both cases, as a stale one could match an unrelated element built
  // later at the same address.
  d->heap = qorsim::t_pendingHeapPath == static_cast<void*>(this);
  qorsim::t_pendingHeapPath = nullptr;
  d->world = Internals::CurrentState();
  // A heap element starts with its maker's reference.
  d->external = d->heap ? 1 : 0;
  // A null object gives an empty chain, not a chain with one null entry. NewPath relies on this
  // and fills the chain afterwards.
  if (object) d->chain.push_back(object);
  if (d->world) {
    // Ids come from the world, so an element made with no world bound keeps id 0 and has none of
    // its misuse reported.
    d->id = d->world->nextPathId++;
    if (d->heap) {
      d->world->heapPaths.insert(d);
    } else {
      d->world->localPaths.insert(d);
    }
  }
  m_impl = d;
}

QORPathElement::~QORPathElement() {
  // The reports below print the path's name, which is read from its chain, so the storage has to
  // last until the final line.
  PathImpl* d = qorsim::Impl(this);
  Internals::EndLends(*d);
  if (d->world && !d->heap) d->world->localPaths.erase(d);
  if (d->world) {
    // Sets that still hold the element are dealt with before anything else is reported. DropHolds
    // also yields the text that names them, so it must run before the message is built.
    if (d->internal > 0) {
      // The sets forget it, so that emptying them touches no freed element.
      const std::string holders = Internals::DropHolds(*d->world, this);
      Internals::Violation(*d->world, "path element " + qorsim::PathName(*this) +
                                          " destroyed while " + holders + " holds it");
    }
    // Retire clears world before its own delete, so a heap element that gets here with a world was
    // deleted by other code. A local element starts with 0 references instead, and each AddRef on
    // it needs a Release: two AddRefs and one Release are reported as 1 still counted.
    if (d->heap) {
      // A heap element is freed by its last Release (see Retire), never
      // deleted by its users.
      Internals::Violation(*d->world, "heap path element " + qorsim::PathName(*this) +
                                          " deleted directly instead of released");
      d->world->heapPaths.erase(d);
    } else if (d->external != 0) {
      Internals::Violation(*d->world, "local path element " + qorsim::PathName(*this) +
                                          " destroyed with " + std::to_string(d->external) +
                                          " reference(s) still counted");
    }
  }
  delete d;
}

const QORMetaClass* QORPathElement::MetaObject() { return &qorsim::kPathMeta; }

namespace qorsim {
namespace {
// References have a journal switch of their own, apart from the one for lifetimes. AddRef and
// Release call this before they change a count, and for Release this also means before Retire can
// free the element whose name is printed.
void JournalPathReference(const QORPathElement* p, const char* op) {
  World::State* s = Internals::CurrentState();
  if (s == nullptr || !s->journalReferences) return;
  Internals::EnterQuiet(
      "QORPathElement", op, [&] { return Kv("path", PathName(*p)); }, true, false, Impl(p)->id);
}
}  // namespace
}  // namespace qorsim

unsigned long QORPathElement::AddRef() {
  PathImpl* d = qorsim::Impl(this);
  qorsim::JournalPathReference(this, "AddRef");
  if (d->zombie && d->world) {
    Internals::Violation(
        *d->world, "AddRef on path element " + qorsim::PathName(*this) + " after its last release");
  }
  // The answer includes holds by sets: with one client reference and one hold, AddRef returns 3. A
  // zombie's count goes up as well, but Release refuses a zombie before it looks at the count.
  return static_cast<unsigned long>(++d->external + d->internal);
}

unsigned long QORPathElement::Release() {
  PathImpl* d = qorsim::Impl(this);
  qorsim::JournalPathReference(this, "Release");
  // Client code can give back just its own references, so external is tested alone. With external
  // 0 and one set holding the element, a Release is reported and the hold stays.
  if (d->zombie || d->external <= 0) {
    if (d->world) {
      Internals::Violation(*d->world, "path element " + qorsim::PathName(*this) +
                                          " released once more than it was referenced");
    }
    return 0;
  }
  --d->external;
  const long left = d->external + d->internal;
  // With external 1 and internal 1 this leaves 1, and the element lives on until Unhold. Once
  // Retire has run the element may be freed, so the return uses a constant and touches no member.
  if (d->heap && left <= 0) {
    Internals::Retire(this);
    return 0;
  }
  return static_cast<unsigned long>(left);
}

const QORMetaClass* QORPathElement::GetMetaObject() const { return &qorsim::kPathMeta; }
// The names are written out here and in IsAKindOf instead of being taken from kPathMeta. A change
// to the name or parent there has to be made in both methods too.
int QORPathElement::IsA(const char* className) const {
  return std::strcmp(className, "QORPathElement") == 0;
}
int QORPathElement::IsAKindOf(const char* className) const {
  return IsA(className) || std::strcmp(className, "QORBaseUnknown") == 0;
}

// The clone gets the same object pointers, not copies of the objects. It starts with its own
// cursor, counts and lends, and with one reference that the caller must release. A skipped call
// yields null.
QORPathElement* QORPathElement::Clone() const {
  Outcome o = qorsim::EnterPath(this, "Clone", [&] { return Kv("path", qorsim::PathName(*this)); });
  if (o.Skip()) return nullptr;
  qorsim::InHostCall serving;
  QORPathElement* clone = Internals::NewPath(qorsim::Impl(this)->chain);
  Internals::Note(o, Kv("yields", Internals::PathIdText(clone)));
  return clone;
}

// The new object becomes the root, which moves the others down by one. The cursor is not adjusted,
// so a walk under way should start again with InitToTopElement.
HRESULT QORPathElement::AddFatherElement(QORBaseUnknown* object) {
  Outcome o = qorsim::EnterPath(this, "AddFatherElement",
                                [&] { return Kv("object", Internals::NameOf(object)); });
  if (o.Skip()) return o.hr;
  auto& chain = qorsim::Impl(this)->chain;
  chain.insert(chain.begin(), object);
  return o.Result(S_OK);
}

HRESULT QORPathElement::AddChildElement(QORBaseUnknown* object, QORBaseUnknown* father) {
  Internals::CheckArgument("AddChildElement", "object", object);
  Internals::CheckArgument("AddChildElement", "father", father);
  Outcome o = qorsim::EnterPath(this, "AddChildElement", [&] {
    return Kv("object", object ? Internals::NameOf(object) : "<null>") + ", " +
           Kv("father", father ? Internals::NameOf(father) : "<null>");
  });
  if (o.Skip()) return o.hr;
  // Tested after the call is entered, so a call with a null object still shows in the journal
  // before it is refused.
  if (object == nullptr) return E_INVALIDARG;
  auto& chain = qorsim::Impl(this)->chain;
  if (father == nullptr) {
    chain.push_back(object);
    return o.Result(S_OK);
  }
  // Whatever stood below the father is cut off first, because a path is one line and not a tree.
  // In a chain A, B, C, adding D under B gives A, B, D. The first match from the root counts. If
  // father is not in the chain, the path stays as it was and the call fails.
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (chain[i] == father) {
      chain.resize(i + 1);
      chain.push_back(object);
      return o.Result(S_OK);
    }
  }
  return E_FAIL;
}

// A brother shares the father of the last element, so it takes that element's place: A, B with C
// added becomes A, C. An empty chain has nothing to replace and fails.
HRESULT QORPathElement::AddBrotherElement(QORBaseUnknown* object) {
  Outcome o = qorsim::EnterPath(this, "AddBrotherElement",
                                [&] { return Kv("object", Internals::NameOf(object)); });
  if (o.Skip()) return o.hr;
  auto& chain = qorsim::Impl(this)->chain;
  if (chain.empty()) return E_FAIL;
  chain.back() = object;
  return o.Result(S_OK);
}

// Takes out one entry and closes the gap, so removing B from A, B, C leaves A, C. If the object
// occurs twice, the one nearer the root goes. The loop must end after erase, which invalidates the
// iterator.
HRESULT QORPathElement::RemoveElement(QORBaseUnknown* object) {
  Outcome o = qorsim::EnterPath(this, "RemoveElement",
                                [&] { return Kv("object", Internals::NameOf(object)); });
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
  Outcome o = qorsim::EnterPath(this, "GetSubPath",
                                [&] { return Kv("first", first) + ", " + Kv("last", last); });
  const auto& chain = qorsim::Impl(this)->chain;
  // first and last count from 1 and both are included. With four elements, 2 and 3 give the second
  // and third, taken from begin + 1 up to but not including begin + 3. An empty path has no valid
  // range and yields null.
  if (o.Skip() || first < 1 || last < first || last > static_cast<int>(chain.size()))
    return nullptr;
  qorsim::InHostCall serving;
  QORPathElement* sub = Internals::NewPath(
      std::vector<QORBaseUnknown*>(chain.begin() + (first - 1), chain.begin() + last));
  Internals::Note(o, Kv("yields", Internals::PathIdText(sub)));
  return sub;
}

// Searches from the root down, and the first element that can answer wins. Entries without an
// owner are passed over. The facet's external count is raised before it is returned, so the caller
// owes a Release.
QORBaseUnknown* QORPathElement::FindElement(const IID& iid) const {
  Outcome o =
      qorsim::EnterPath(this, "FindElement", [&] { return Kv("iid", qorsim::IidName(iid)); });
  if (o.Skip()) return nullptr;
  qorsim::InHostCall serving;
  for (QORBaseUnknown* e : qorsim::Impl(this)->chain) {
    if (e == nullptr) continue;
    Object* owner = Internals::OwnerOf(e);
    if (owner == nullptr) continue;
    if (iid == CLSID_QORBaseUnknown) return Internals::HandOutIdentity(owner);
    Iface iface;
    if (qorsim::IfaceOf(iid, iface)) {
      if (FacetBase* f = Internals::FacetOf(*owner, iface)) {
        ++f->external;
        return f->Base();
      }
    }
  }
  return nullptr;
}

// The offset counts from 0 and the answer from 1. With offset 2 in A, B, C, D the search starts at
// C and finds it as 3, while B is not found and gives 0. The answer is counted from the root, not
// from the offset.
int QORPathElement::Search(const QORBaseUnknown* object) const {
  const auto& chain = qorsim::Impl(this)->chain;
  for (std::size_t i = static_cast<std::size_t>(qorsim::Impl(this)->searchOffset); i < chain.size();
       ++i) {
    if (chain[i] == object) return static_cast<int>(i) + 1;
  }
  return 0;
}
void QORPathElement::SetOffsetForSearch(int offset) {
  // A negative offset becomes 0, since Search converts it to an unsigned type, where -1 would be
  // larger than any chain.
  qorsim::Impl(this)->searchOffset = offset < 0 ? 0 : offset;
}
void QORPathElement::SetInteractiveContext(QORBaseUnknown* context) {
  // Stored as a plain pointer without a reference, so the caller has to keep the context alive for
  // as long as the path may hand it back.
  qorsim::Impl(this)->context = context;
}
QORBaseUnknown* QORPathElement::GetInteractiveContext() const {
  return qorsim::Impl(this)->context;
}
// Unlike FindElement, this matches by class name and adds no reference to what it returns, so the
// caller must not release the result on its account.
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
  Outcome o =
      qorsim::EnterPath(this, "GetSize", [&] { return Kv("path", qorsim::PathName(*this)); });
  if (o.Skip()) return 0;
  return static_cast<int>(qorsim::Impl(this)->chain.size());
}

// The outcome is not looked at: the cursor goes back to the root even when a fault asks for the
// call to be skipped.
void QORPathElement::InitToTopElement() {
  qorsim::EnterPath(this, "InitToTopElement", [] { return std::string(); });
  qorsim::Impl(this)->cursor = 0;
}

QORBaseUnknown* QORPathElement::NextChildElement() {
  Outcome o = qorsim::EnterPath(this, "NextChildElement", [] { return std::string(); });
  PathImpl* d = qorsim::Impl(this);
  // The cursor moves on with each call that gets past this test and stays at the end once there,
  // so further calls keep giving null until InitToTopElement.
  if (o.Skip() || d->cursor >= d->chain.size()) return nullptr;
  QORBaseUnknown* e = d->chain[d->cursor++];
  // The objects of a path are lent to whoever walks it, for as long as the
  // path lives.
  FacetBase* f = Internals::Resolve(e);
  // A facet is entered once per path, even if the path is walked again or holds the object twice.
  // Each entry in lends thus stands for one count in pathLends, which is what has to be undone
  // when the lends end.
  if (f && std::find(d->lends.begin(), d->lends.end(), f) == d->lends.end()) {
    d->lends.push_back(f);
    ++f->pathLends;
  }
  return e;
}

HRESULT QORKSRNavUtilities::GetCurrentRootPath(QORPathElement& oPath, QORFrmEditor*& ioEditor,
                                               int& oState) {
  // Taken before anything is written, because ioEditor is also an output and may name another
  // editor when the call returns.
  Object* editor = Internals::OwnerOf(ioEditor);
  Outcome o = qorsim::EnterStatic(
      "QORKSRNavUtilities", "GetCurrentRootPath",
      [&] {
        return Kv("editor", ioEditor ? Internals::NameOf(ioEditor) : "<null>") + ", " +
               Kv("state", oState);
      },
      editor);
  // Notes the size the path has on entry, before its chain is replaced below.
  Internals::Note(o, Kv("path", Internals::PathIdText(&oPath)) + ", " +
                         Kv("size", static_cast<long long>(qorsim::Impl(&oPath)->chain.size())));
  Internals::CheckPathArgument("GetCurrentRootPath", "path", &oPath);
  if (o.Skip()) return o.hr;
  // On failure the path, the editor and the state all stay as the caller passed them.
  if (editor == nullptr) return E_FAIL;
  qorsim::Impl(&oPath)->chain = Internals::ChainOf(editor->rootChain);
  oState = editor->rootState;
  // An editor without a root editor leaves ioEditor as it was, so the caller goes on with the one
  // it passed in.
  if (editor->rootEditor) {
    ioEditor = static_cast<QORFrmEditor*>(
        Internals::LendIdentityOf(editor->rootEditor, Kind::Editor, Kind::ObjectEditor));
  }
  return o.Result(S_OK);
}

// ---- collections and strings

namespace qorsim {
namespace {
// Journals what client code does with one of its collections.
void JournalLifetime(const QORRawCollPV* list, const char* op, const std::string& args) {
  World::State* s = Internals::CurrentState();
  // Lists filed under the host are left out by the lookup in clientCollections. The lookup works
  // just while the list is registered, so the destructor has to journal before it unregisters.
  if (s == nullptr || !s->journalLifetimes || s->clientCollections.count(list) == 0) return;
  Internals::EnterQuiet(
      "QORRawCollPV", op, [&] { return Kv("list", Internals::ListIdText(list)) + args; }, true,
      false);
}
}  // namespace
}  // namespace qorsim

// An initial size of 0 or less allocates nothing and leaves the first Append to do it. A positive
// one sets the capacity, not the size, so the new list is still empty.
QORRawCollPV::QORRawCollPV(int initialSize) {
  if (initialSize > 0) {
    m_items = new void*[initialSize];
    m_capacity = initialSize;
  }
  qorsim::RegisterIn(&World::State::clientCollections, &World::State::hostCollections, this);
  if (World::State* s = Internals::CurrentState()) s->listIds[this] = s->nextListId++;
}

// Delegating gives the copy its own registration and list id as well as room for exactly the items
// it takes. The pointers are copied, not what they point to.
QORRawCollPV::QORRawCollPV(const QORRawCollPV& other) : QORRawCollPV(other.m_size) {
  for (int i = 0; i < other.m_size; ++i) m_items[i] = other.m_items[i];
  m_size = other.m_size;
}

QORRawCollPV& QORRawCollPV::operator=(const QORRawCollPV& other) {
  // Without this test a list assigned to itself would be emptied by the next line before its items
  // were read.
  if (this == &other) return *this;
  m_size = 0;
  for (int i = 0; i < other.m_size; ++i) Append(other.m_items[i]);
  return *this;
}

QORRawCollPV::~QORRawCollPV() {
  // Has to come first: the text needs the list's id and size, and both the registration and the id
  // are removed below.
  qorsim::JournalLifetime(this, "~QORRawCollPV", ", " + Kv("size", m_size));
  delete[] m_items;
  qorsim::UnregisterFrom(&World::State::clientCollections, &World::State::hostCollections, this);
  if (World::State* s = Internals::CurrentState()) s->listIds.erase(this);
}

int QORRawCollPV::Size() const { return m_size; }

// Room starts at 4 and then doubles, so a list that began empty grows to 4, 8 and 16. The result
// is the new size, which is also the index of the added item, as indexes count from 1.
int QORRawCollPV::Append(void* item) {
  if (m_size == m_capacity) {
    const int capacity = m_capacity < 4 ? 4 : m_capacity * 2;
    void** items = new void*[capacity];
    for (int i = 0; i < m_size; ++i) items[i] = m_items[i];
    delete[] m_items;
    m_items = items;
    m_capacity = capacity;
  }
  m_items[m_size++] = item;
  return m_size;
}

void* QORRawCollPV::operator[](int index) const {
  // Valid indexes run from 1 to the size. With three items, 3 reads m_items[2], while 0 and 4
  // throw.
  if (index < 1 || index > m_size) {
    throw std::out_of_range("QORRawCollPV: index " + std::to_string(index) + " outside 1.." +
                            std::to_string(m_size));
  }
  return m_items[index - 1];
}

// Returns the slot itself so that it can be assigned. The reference goes stale when Append has to
// grow the list or RemoveAll frees the storage.
void*& QORRawCollPV::operator[](int index) {
  if (index < 1 || index > m_size) {
    throw std::out_of_range("QORRawCollPV: index " + std::to_string(index) + " outside 1.." +
                            std::to_string(m_size));
  }
  return m_items[index - 1];
}

void QORRawCollPV::RemoveAll(int memoryHandling) {
  qorsim::JournalLifetime(this, "RemoveAll",
                          ", " + Kv("memoryHandling", memoryHandling) + ", " + Kv("size", m_size));
  m_size = 0;
  // With 0 the storage is kept for reuse. Otherwise it is freed, and pointer and capacity are
  // reset together so that the next Append allocates anew. The items themselves are neither
  // released nor deleted.
  if (memoryHandling != 0) {
    delete[] m_items;
    m_items = nullptr;
    m_capacity = 0;
  }
}

QORListValQORBaseUnknown_var::QORListValQORBaseUnknown_var(int initialSize) : m_items(initialSize) {
  // The world is given the address of the inner raw list, not of this wrapper, and the destructor
  // must take out the same address.
  if (World::State* s = Internals::CurrentState()) s->varLists.insert(&m_items);
}

QORListValQORBaseUnknown_var::~QORListValQORBaseUnknown_var() {
  if (World::State* s = Internals::CurrentState()) s->varLists.erase(&m_items);
  // Gives back the one reference that Append took for each entry that is not null. The inner list
  // frees its storage after this body has run, so the entries can still be read here.
  for (int i = 1; i <= m_items.Size(); ++i) {
    if (auto* p = static_cast<QORBaseUnknown*>(m_items[i])) p->Release();
  }
}

int QORListValQORBaseUnknown_var::Size() const { return m_items.Size(); }

QORBaseUnknown_var QORListValQORBaseUnknown_var::operator[](int index) const {
  return QORBaseUnknown_var(static_cast<QORBaseUnknown*>(m_items[index]));
}

int QORListValQORBaseUnknown_var::Append(const QORBaseUnknown_var& item) {
  QORBaseUnknown* p = item;
  // The entry is made first, so that a list that cannot grow takes no
  // reference.
  const int size = m_items.Append(p);
  // A null item is stored and counted in the size but takes no reference, which matches the null
  // test in the destructor.
  if (p) p->AddRef();
  return size;
}

QORUnicodeString::QORUnicodeString() = default;
QORUnicodeString::QORUnicodeString(const char* text) {
  // A null pointer is taken as an empty string, which keeps the std::string built for SetText from
  // being made from null.
  Internals::SetText(*this, text ? text : "");
}
QORUnicodeString::QORUnicodeString(const QORUnicodeString& other) {
  Internals::SetText(*this, other.ConvertToChar());
}
QORUnicodeString& QORUnicodeString::operator=(const QORUnicodeString& other) {
  if (this != &other) Internals::SetText(*this, other.ConvertToChar());
  return *this;
}
QORUnicodeString::~QORUnicodeString() { delete[] m_text; }
int QORUnicodeString::GetLengthInChar() const { return m_length; }
// A string made by the default constructor has no buffer, so an empty text stands in. Copying,
// assignment and comparison rely on getting a pointer they can read.
const char* QORUnicodeString::ConvertToChar() const { return m_text ? m_text : ""; }
bool QORUnicodeString::operator==(const char* text) const {
  return std::strcmp(ConvertToChar(), text ? text : "") == 0;
}

// ---- PLM identification

QORPLMID::QORPLMID() { qorsim::RegisterIn(&World::State::clientIds, &World::State::hostIds, this); }
// Goes through the default constructor so that the copy is registered under its own address before
// it takes the words.
QORPLMID::QORPLMID(const QORPLMID& other) : QORPLMID() {
  m_words[0] = other.m_words[0];
  m_words[1] = other.m_words[1];
}
// Registration goes by address, and assignment does not change that, so just the words are copied.
QORPLMID& QORPLMID::operator=(const QORPLMID& other) {
  m_words[0] = other.m_words[0];
  m_words[1] = other.m_words[1];
  return *this;
}
QORPLMID::~QORPLMID() {
  qorsim::UnregisterFrom(&World::State::clientIds, &World::State::hostIds, this);
}
// Looks at the first word alone, which is enough to call the id null, while equality compares both
// words.
bool QORPLMID::IsNull() const { return m_words[0] == 0; }
bool QORPLMID::operator==(const QORPLMID& other) const {
  return m_words[0] == other.m_words[0] && m_words[1] == other.m_words[1];
}

QORComponentId::QORComponentId() = default;
QORComponentId::QORComponentId(const QORComponentId& other) = default;
QORComponentId& QORComponentId::operator=(const QORComponentId& other) = default;
QORComponentId::~QORComponentId() = default;
bool QORComponentId::IsNull() const { return m_words[0] == 0; }

HRESULT QORComponentId::QueryObjectInSession(const IID& iid, void** oObject,
                                             QORTosQuery_Filter& filter) const {
  World* w = Internals::Current();
  // Looked up before the call is entered, because both the journal text and the subject of the
  // call need it.
  Object* entity = w ? w->FindByKey(m_words[0]) : nullptr;
  Outcome o = qorsim::EnterStatic(
      "QORComponentId", "QueryObjectInSession",
      [&] {
        return Kv("id", entity ? entity->Name() : "<empty>") + ", " +
               Kv("iid", qorsim::IidName(iid)) + ", " + Kv("filter", filter);
      },
      entity);
  // Must come before the note below, which reads what oObject points to.
  if (oObject == nullptr) return E_POINTER;
  Internals::Note(o, Kv("out", qorsim::OutText(*oObject)));
  if (o.Skip()) {
    // A fault that reports success with nothing clears the output. After other skipped calls the
    // caller's pointer stays as it was.
    if (o.kind == qorsim::FaultKind::SucceedEmpty) *oObject = nullptr;
    return o.hr;
  }
  // An entity that is unknown or not loaded gives the same answer as one that lacks the interface:
  // a null output and E_NOINTERFACE.
  void* p = (entity && entity->loaded) ? Internals::HandOutIid(entity, iid) : nullptr;
  *oObject = p;
  return o.Result(p ? S_OK : E_NOINTERFACE);
}

QORProxySpace::QORProxySpace() = default;
QORProxySpace::~QORProxySpace() = default;

HRESULT QORProxySpace::GetProxySpaceByPLMID(const QORBaseUnknown* session, const QORPLMID& id,
                                            QORProxySpace& oSpace, QORProxySpaceCategory category,
                                            bool create) {
  World* w = Internals::Current();
  Object* entity = w ? w->FindByKey(Internals::KeyOf(id)) : nullptr;
  Outcome o = qorsim::EnterStatic(
      "QORProxySpace", "GetProxySpaceByPLMID",
      [&] {
        return Kv("session", session ? "<object>" : "<null>") + ", " +
               Kv("id", qorsim::IdName(id)) + ", " + Kv("category", category) + ", " +
               Kv("create", create ? "true" : "false");
      },
      entity);
  Internals::Note(o, Kv("space", Internals::KeyOf(oSpace) == 0 ? "empty" : "set"));
  if (o.Skip()) return o.hr;
  if (id.IsNull()) return E_FAIL;
  // An id that is not null but belongs to no object still counts as success and sets the space. A
  // known entity decides the result itself, and a failure leaves the space untouched.
  HRESULT answer = entity ? entity->proxySpaceResult : S_OK;
  if (FAILED(answer)) return o.Result(answer);
  Internals::SetKey(oSpace, Internals::KeyOf(id));
  return o.Result(answer);
}

HRESULT QORProxySpace::Search_ByPhysicalIdentity(const QORPLMID& id, QORComponentId& oId,
                                                 QORTosQuery_Filter& filter,
                                                 bool withUnloaded) const {
  World* w = Internals::Current();
  Object* entity = w ? w->FindByKey(Internals::KeyOf(id)) : nullptr;
  Outcome o = qorsim::EnterStatic(
      "QORProxySpace", "Search_ByPhysicalIdentity",
      [&] {
        return Kv("id", qorsim::IdName(id)) + ", " + Kv("filter", filter) + ", " +
               Kv("withUnloaded", withUnloaded ? "true" : "false");
      },
      entity);
  Internals::Note(o, Kv("id", oId.IsNull() ? "empty" : "set"));
  if (o.Skip()) return o.hr;
  // Not found leaves the component id as it was.
  if (m_words[0] == 0 || entity == nullptr || !entity->loaded) return o.Result(E_FAIL);
  // Whether the id is written and what is returned are separate settings of the entity, so a
  // caller can get a success code with the id still empty and should check both.
  if (entity->searchWritesId) Internals::SetKey(oId, entity->plmKey);
  return o.Result(entity->searchResult);
}

HRESULT QORKSRNavPLMServices::GetPLMID(QORIPLMComponent* component, QORPLMID& oId,
                                       unsigned char withVersion, unsigned char withRevision) {
  Object* owner = Internals::OwnerOf(component);
  Internals::CheckArgument("GetPLMID", "component", component);
  Outcome o = qorsim::EnterStatic(
      "QORKSRNavPLMServices", "GetPLMID",
      [&] {
        return Kv("component", component ? Internals::NameOf(component) : "<null>") + ", " +
               Kv("withVersion", withVersion) + ", " + Kv("withRevision", withRevision);
      },
      owner);
  Internals::Note(o, Kv("id", oId.IsNull() ? "empty" : "set"));
  if (o.Skip()) return o.hr;
  // An object without a PLM id fails just as a missing one does, and oId keeps its earlier value.
  if (owner == nullptr || !owner->hasPlmId) return o.Result(E_FAIL);
  Internals::SetKey(oId, owner->plmKey);
  return o.Result(S_OK);
}

// ---- type dictionary

QORPLMTypeH::QORPLMTypeH(QORIAdpType* type) : m_type(type) {}
QORPLMTypeH::~QORPLMTypeH() = default;

HRESULT QORPLMTypeH::GetIType(QORIType*& oType) const {
  Object* adp = Internals::OwnerOf(m_type);
  Internals::CheckArgument("GetIType", "type", m_type);
  Outcome o = qorsim::EnterStatic(
      "QORPLMTypeH", "GetIType", [&] { return Kv("type", adp ? adp->Name() : "<null>"); }, adp);
  Internals::Note(o, Kv("out", qorsim::OutText(oType)));
  if (o.Skip()) {
    if (o.kind == qorsim::FaultKind::SucceedEmpty) oType = nullptr;
    return o.hr;
  }
  // With no type object behind m_type the output is still written: it becomes null and the call
  // fails, so an earlier value does not survive. A skipped call clears it just for SucceedEmpty.
  void* p = adp ? Internals::HandOut(adp->type, Iface::Type) : nullptr;
  oType = static_cast<QORIType*>(p);
  return o.Result(p ? S_OK : E_FAIL);
}

HRESULT QORDixPLMNavServices::RetrieveModelerPackageNameFromType(const QORIType_var& type,
                                                                 QORUnicodeString& oName) {
  Object* owner = Internals::OwnerOf(static_cast<QORIType*>(type));
  Internals::CheckArgument("RetrieveModelerPackageNameFromType", "type",
                           static_cast<QORIType*>(type));
  Outcome o = qorsim::EnterStatic(
      "QORDixPLMNavServices", "RetrieveModelerPackageNameFromType",
      [&] { return Kv("type", owner ? owner->Name() : "<null>"); }, owner);
  // Records whether the name was empty on entry. It is overwritten on success alone, so after a
  // failure the string holds its earlier text.
  Internals::Note(o, Kv("name", oName.GetLengthInChar() == 0 ? "empty" : "set"));
  if (o.Skip()) return o.hr;
  if (owner == nullptr) return o.Result(E_FAIL);
  Internals::SetText(oName, owner->packageName);
  return o.Result(S_OK);
}
