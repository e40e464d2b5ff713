// QORProductStructure.h: product objects and instances, and the typed
// instance.
#include "Facet.h"
#include "Internals.h"
#include "Text.h"

// Answers the product and instance interfaces of a simulated object from the links stored on that
// object. MakeProductFacet builds the facet for one interface; a call on it first goes through
// Enter, whose Outcome can make the call skip its work, and then hands out the linked object. Both
// GetReferenceAs methods end in ReferenceAs, so they share one set of result rules.
QORSIM_DEFINE_IID(QORIPrdObject, 10);
QORSIM_DEFINE_IID(QORIPrdInstance, 11);
QORSIM_DEFINE_IID(QORIInstance, 12);

namespace qorsim {
namespace {

// The null check on out comes before the outcome is looked at, so a null out gives E_POINTER even
// when a fault is set.
HRESULT ReferenceAs(const Outcome& o, Object& self, void** out, const IID& iid) {
  if (out == nullptr) return E_POINTER;
  if (o.Skip()) {
    // Of the skipped outcomes only SucceedEmpty clears *out; the others leave the caller's value
    // as it was.
    if (o.kind == FaultKind::SucceedEmpty) *out = nullptr;
    return o.hr;
  }
  Object* ref = self.links.Read().productReference;
  void* p = HandOutIid(ref, iid);
  // A reference handed out anew walks its paths from the start.
  if (p && ref) RestartPaths(*ref);
  *out = p;
  // On E_FAIL *out has already been set to null.
  return o.Result(p ? S_OK : E_FAIL);
}

class PrdObjectFacet final : public Facet<QORIPrdObject> {
 public:
  HRESULT ReservedPrdObjectSlot1() override { return Reserved(); }
  HRESULT ReservedPrdObjectSlot2() override { return Reserved(); }
  HRESULT GetReferenceAs(void** out, const IID& iid) override {
    Outcome o = Enter("GetReferenceAs", [&] { return ArgList{TextArg("iid", IidName(iid))}; });
    // Noted before ReferenceAs writes, and guarded here because its own null check comes later.
    if (out) Internals::Note(o, [&] { return ArgList{PointerArg("out", *out)}; });
    return ReferenceAs(o, Self(), out, iid);
  }
};

class PrdInstanceFacet final : public Facet<QORIPrdInstance> {
 public:
  HRESULT ReservedPrdInstanceSlot1() override { return Reserved(); }
  HRESULT ReservedPrdInstanceSlot2() override { return Reserved(); }
  HRESULT GetReferenceAs(void** out, const IID& iid) override {
    Outcome o = Enter("GetReferenceAs", [&] { return ArgList{TextArg("iid", IidName(iid))}; });
    if (out) Internals::Note(o, [&] { return ArgList{PointerArg("out", *out)}; });
    return ReferenceAs(o, Self(), out, iid);
  }
};

class InstanceFacet final : public Facet<QORIInstance> {
 public:
  HRESULT ReservedTypedInstanceSlot1() override { return Reserved(); }
  HRESULT ReservedTypedInstanceSlot2() override { return Reserved(); }
  HRESULT ReservedTypedInstanceSlot3() override { return Reserved(); }
  QORIType* GetType() override {
    Outcome o = Enter("GetType");
    if (o.Skip()) return nullptr;
    // The cast relies on asking HandOut for Iface::Type.
    return static_cast<QORIType*>(HandOut(Self().links.Read().instanceType, Iface::Type));
  }
};

}  // namespace

std::unique_ptr<FacetBase> MakeProductFacet(Object& owner, Iface iface) {
  const auto n = static_cast<std::uint8_t>(iface);
  switch (iface) {
    case Iface::PrdObject:
      return MakeFacetOf<PrdObjectFacet>(owner, n);
    case Iface::PrdInstance:
      return MakeFacetOf<PrdInstanceFacet>(owner, n);
    case Iface::Instance:
      return MakeFacetOf<InstanceFacet>(owner, n);
    // Null tells the caller that the interface is not one of these three.
    default:
      return nullptr;
  }
}

}  // namespace qorsim
