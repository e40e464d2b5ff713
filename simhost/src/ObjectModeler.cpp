// QORObjectModeler.h: the base object and its queries, dynamic casts, the
// interface identifiers' table and the facets' factory.
#include <cstring>

#include "Facet.h"
#include "Internals.h"
#include "Text.h"

// Gives objects their base behaviour and maps interfaces to identifiers, names and facets. The
// table kIfaces ties these together: an Iface is its index, and an identifier's number is that
// index plus one. MakeFacet and MakeIdentity build what an object hands out, while QORBaseUnknown
// supplies the default answers. QORSysDynamicCast joins both sides, asking the facets whether a
// pointer is an identity and the meta classes whether its class fits.
const CLSID CLSID_QORBaseUnknown = {
    0x51520000u, 0x4B53, 0x5258, {0x9A, 0x51, 0x53, 0x49, 0x4D, 0x00, 0x00, 0x00}};

namespace qorsim {

// The root of the class chain: its null parent is what ends the walk in IsAKindOf.
const QORMetaClass kBaseMeta("QORBaseUnknown", nullptr);

namespace {

// Holds the address of the identifier, not a copy, so the table does not depend on identifiers
// defined in other source files being initialised first.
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

class PlainIdentity final : public Facet<QORBaseUnknown> {};

}  // namespace

const char* FacetBase::IfaceName() const {
  // The identity has no row in kIfaces, so it must be caught before the cast; it goes by the class
  // name of its owner's kind.
  if (iface == kIdentity) return MetaOf(owner->GetKind())->GetName();
  return qorsim::IfaceName(static_cast<Iface>(iface));
}

// The value is used as an index unchecked, so it must be a real Iface and not kIdentity.
const char* IfaceName(Iface iface) { return kIfaces[static_cast<int>(iface)].name; }
const IID& IfaceId(Iface iface) { return *kIfaces[static_cast<int>(iface)].iid; }

std::string IidName(const IID& iid) {
  // Tested by itself because its number is 0, which IfaceOf turns down.
  if (iid == CLSID_QORBaseUnknown) return "CLSID_QORBaseUnknown";
  Iface iface;
  if (IfaceOf(iid, iface)) return std::string("IID_") + IfaceName(iface);
  return "<unknown iid>";
}

bool IfaceOf(const IID& iid, Iface& out) {
  // The host's identifiers are one family numbered from 1 in the order of
  // Iface (QORSIM_DEFINE_IID): the number says which entry to compare.
  const unsigned long n = static_cast<unsigned long>(iid.Data1) - 0x51520000ul;
  // The range is tested before the table is read. A Data1 below the family's base wraps to a huge
  // n and fails too. The whole identifier is then compared, since a foreign one may share the
  // first field. QORIPLMNavInstance has number 4, so it is checked against kIfaces[3] and comes
  // out as Iface 3.
  if (n < 1 || n > static_cast<unsigned long>(kIfaceCount) || !(*kIfaces[n - 1].iid == iid)) {
    return false;
  }
  out = static_cast<Iface>(n - 1);
  return true;
}

std::unique_ptr<FacetBase> MakeFacet(Object& owner, Iface iface) {
  // Each maker answers null for an interface outside its group, so the first facet made is the
  // answer, and null at the end means that no group knows the interface.
  for (auto make : {MakeNavigationFacet, MakeProductFacet, MakeTypeFacet, MakePathFacet,
                    MakeTreeFacet, MakeEditorFacet}) {
    if (std::unique_ptr<FacetBase> f = make(owner, iface)) return f;
  }
  return nullptr;
}

std::unique_ptr<FacetBase> MakeIdentity(Object& owner) {
  if (owner.GetKind() == Kind::Plain) return MakeFacetOf<PlainIdentity>(owner);
  return MakeFrameIdentity(owner);
}

}  // namespace qorsim

using qorsim::FacetBase;
using qorsim::Internals;
using qorsim::Outcome;

HRESULT QORBaseUnknown::QueryInterface(const IID& iid, void** oObject) {
  if (oObject == nullptr) return E_POINTER;
  if (iid == CLSID_QORBaseUnknown) {
    // The caller receives a reference of its own, as COM asks, so it is taken before the pointer
    // is handed out.
    AddRef();
    *oObject = this;
    return S_OK;
  }
  *oObject = nullptr;
  return E_NOINTERFACE;
}
// Nothing is counted here: both answers are a constant 1, and Release does not destroy the object.
unsigned long QORBaseUnknown::AddRef() { return 1; }
unsigned long QORBaseUnknown::Release() { return 1; }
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
// Matches the exact class only, where IsAKindOf also accepts the parents. The name must not be
// null, as strcmp reads it.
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
  qorsim::CheckArgument("QORSysDynamicCast", "object", object);
  Outcome o = qorsim::EnterStatic(
      "QORSys", "QORSysDynamicCast",
      [&] {
        return qorsim::ArgList{qorsim::TextArg("meta", meta ? meta->GetName() : nullptr),
                               qorsim::NameArg("object", object),
                               qorsim::TextArg("className", className)};
      },
      qorsim::OwnerOf(object));
  // A null object or class gives null, but only after the call has been entered.
  if (o.Skip() || object == nullptr || meta == nullptr) return nullptr;
  // Only an object's identity is an instance of a class; its interfaces
  // are not.
  FacetBase* f = Internals::Resolve(object);
  const QORMetaClass* actual = object->GetMetaObject();
  // An interface pointer gives null even when its owner is of the class asked for. A pointer that
  // resolves to no facet is judged by its meta class alone.
  if (f != nullptr && Internals::Identity(*f->owner) != f) return nullptr;
  // The same pointer comes back with no reference added, so the caller has none to release.
  return actual->IsAKindOf(meta) ? const_cast<QORBaseUnknown*>(object) : nullptr;
}

void ThrowErrorNullVar(const char* varType) { throw QORNullVarError(varType); }
