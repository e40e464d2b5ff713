// QORPLMNavigation.h: the PLM component, its sets, references, instances,
// representations, occurrences, ports and linkable objects.
#include "Facet.h"
#include "Internals.h"
#include "Text.h"

// Serves the navigation interfaces by reading the links of the object behind each facet.
// MakeNavigationFacet picks the facet class for an interface. A facet's method enters the call,
// notes the output as it was passed in, then hands out or appends facets of the linked objects.
// The facets keep no data of their own, so a change to an object's links shows in the next call.
QORSIM_DEFINE_IID(QORIPLMComponent, 1);
// The number must stay one above the interface's place in Iface and in kIfaces, since IfaceOf uses
// it to choose the row to compare. With a wrong number the comparison fails and the identifier
// counts as unknown.
QORSIM_DEFINE_IID(QORIPLMComponentsSet, 2);
QORSIM_DEFINE_IID(QORIPLMNavReference, 3);
QORSIM_DEFINE_IID(QORIPLMNavInstance, 4);
QORSIM_DEFINE_IID(QORIPLMNavRepReference, 5);
QORSIM_DEFINE_IID(QORIPLMNavRepInstance, 6);
QORSIM_DEFINE_IID(QORIPLMNavOccurrence, 7);
QORSIM_DEFINE_IID(QORIPLMPort, 8);
QORSIM_DEFINE_IID(QORILinkableObject, 9);

namespace qorsim {
namespace {

class ComponentFacet final : public Facet<QORIPLMComponent> {
 public:
  HRESULT ReservedComponentSlot1() override { return Reserved(); }
  HRESULT GetAdpType(QORIAdpType*& out) override {
    Outcome o = Enter("GetAdpType");
    // Noted before the hand-out below writes to out, so that the entry can show what the caller
    // passed.
    Internals::Note(o, [&] { return ArgList{PointerArg("out", out)}; });
    return HandOutTo(o, out, Self().adpType, Iface::AdpType);
  }
};

class ComponentsSetFacet final : public Facet<QORIPLMComponentsSet> {
 public:
  HRESULT GetComponents(QORListPtrQORIPLMComponent& list) override {
    Outcome o = Enter("GetComponents");
    Internals::Note(o, [&] { return ListArgs(list); });
    return AppendAll(o, list, Self().links.Read().components, Iface::PLMComponent);
  }
};

// Looks up the occurrences by the object that owns root, so any interface of the root finds the
// same list. The list under the null key serves roots without one of their own: with lists for A
// and null, root B gets the null list, and without a null list it gets an empty one.
const std::vector<Object*>& OccurrencesUnder(Object& self, const QORBaseUnknown* root) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::vector<Object*> none;
  const Object* key = OwnerOf(root);
  auto it = self.occurrences.find(key);
  if (it == self.occurrences.end()) it = self.occurrences.find(nullptr);
  return it == self.occurrences.end() ? none : it->second;
}

// The reference and the instance list their occurrences alike.
template <class T>
class OccurrencesFacet : public Facet<T> {
 public:
  HRESULT ListOccurrences(QORBaseUnknown* root, QORListPtrQORIPLMNavOccurrence& list) override {
    qorsim::CheckArgument("ListOccurrences", "root", root);
    // Enter and Self need this-> here, because the base class depends on T and plain names are not
    // looked up in it.
    Outcome o = this->Enter("ListOccurrences", [&] { return ArgList{NameArg("root", root)}; });
    Internals::Note(o, [&] { return ListArgs(list); });
    return AppendAll(o, list, OccurrencesUnder(this->Self(), root), Iface::PLMNavOccurrence);
  }
};

class NavReferenceFacet final : public OccurrencesFacet<QORIPLMNavReference> {
 public:
  HRESULT ReservedReferenceSlot1() override { return Reserved(); }
  HRESULT ListInstances(QORListPtrQORIPLMNavInstance& list) override {
    Outcome o = Enter("ListInstances");
    Internals::Note(o, [&] { return ListArgs(list); });
    return AppendAll(o, list, Self().links.Read().instances, Iface::PLMNavInstance);
  }
};

class NavInstanceFacet final : public OccurrencesFacet<QORIPLMNavInstance> {
 public:
  HRESULT ReservedInstanceSlot1() override { return Reserved(); }
  HRESULT GetReference(QORIPLMNavReference*& out) override {
    Outcome o = Enter("GetReference");
    Internals::Note(o, [&] { return ArgList{PointerArg("out", out)}; });
    // The reference link is shared with representation instances; the interface asked for tells
    // the two uses apart.
    return HandOutTo(o, out, Self().links.Read().reference, Iface::PLMNavReference, S_OK);
  }
};

class NavRepReferenceFacet final : public Facet<QORIPLMNavRepReference> {
 public:
  HRESULT ListRepInstances(QORListPtrQORIPLMNavRepInstance& list) override {
    Outcome o = Enter("ListRepInstances");
    Internals::Note(o, [&] { return ListArgs(list); });
    return AppendAll(o, list, Self().links.Read().repInstances, Iface::PLMNavRepInstance);
  }
};

class NavRepInstanceFacet final : public Facet<QORIPLMNavRepInstance> {
 public:
  // Written out by hand, unlike the getters that use HandOutTo, because it gives the object's
  // identity and not one of its numbered interfaces.
  HRESULT GetAggregatingObject(QORBaseUnknown*& out) override {
    Outcome o = Enter("GetAggregatingObject");
    Internals::Note(o, [&] { return ArgList{PointerArg("out", out)}; });
    if (o.Skip()) {
      if (o.kind == FaultKind::SucceedEmpty) out = nullptr;
      return o.hr;
    }
    QORBaseUnknown* p = HandOutIdentity(Self().links.Read().aggregating);
    out = p;
    // Without an aggregating object, out has been set to null and the call fails.
    return o.Result(p ? S_OK : E_FAIL);
  }
  HRESULT GetReference(QORIPLMNavRepReference*& out) override {
    Outcome o = Enter("GetReference");
    Internals::Note(o, [&] { return ArgList{PointerArg("out", out)}; });
    return HandOutTo(o, out, Self().links.Read().reference, Iface::PLMNavRepReference, S_OK);
  }
};

// Occurrences and linkable objects add no methods here; their facets exist so that the interfaces
// can be handed out.
class OccurrenceFacet final : public Facet<QORIPLMNavOccurrence> {};
class LinkableFacet final : public Facet<QORILinkableObject> {};

class PortFacet final : public Facet<QORIPLMPort> {
 public:
  HRESULT ReservedPortSlot1() override { return Reserved(); }
  HRESULT ReservedPortSlot2() override { return Reserved(); }
  HRESULT GetLinkableObject(QORILinkableObject_var& out) override {
    Outcome o = Enter("GetLinkableObject");
    Internals::Note(o, [&] { return ArgList{FilledArg("out", !!out)}; });
    // Any skip leaves the caller's smart pointer alone, even one that reports success.
    if (o.Skip()) return o.hr;
    // Marks the rest of the method as the host's own work: JournalReference returns early
    // meanwhile, so the references moved by assigning to out are not journaled as the caller's.
    InHostCall serving;
    Object* l = Self().links.Read().linkable;
    // A linked object that does not offer the linkable interface counts as no link, and out keeps
    // its old value.
    if (l == nullptr || !l->Offers(Iface::LinkableObject)) return o.Result(E_FAIL);
    out = static_cast<QORBaseUnknown*>(Internals::Identity(*l)->Base());
    return o.Result(S_OK);
  }
  HRESULT GetOwner(QORBaseUnknown_var& out) override {
    Outcome o = Enter("GetOwner");
    Internals::Note(o, [&] { return ArgList{FilledArg("out", !!out)}; });
    if (o.Skip()) return o.hr;
    InHostCall serving;
    Object* w = Self().links.Read().owner;
    // Only the link itself is tested, since the owner is returned as a plain identity and need not
    // offer a particular interface.
    if (w == nullptr) return o.Result(E_FAIL);
    out = Internals::Identity(*w)->Base();
    return o.Result(S_OK);
  }
};

}  // namespace

std::unique_ptr<FacetBase> MakeNavigationFacet(Object& owner, Iface iface) {
  const auto n = static_cast<std::uint8_t>(iface);
  switch (iface) {
    case Iface::PLMComponent:
      return MakeFacetOf<ComponentFacet>(owner, n);
    case Iface::PLMComponentsSet:
      return MakeFacetOf<ComponentsSetFacet>(owner, n);
    case Iface::PLMNavReference:
      return MakeFacetOf<NavReferenceFacet>(owner, n);
    case Iface::PLMNavInstance:
      return MakeFacetOf<NavInstanceFacet>(owner, n);
    case Iface::PLMNavRepReference:
      return MakeFacetOf<NavRepReferenceFacet>(owner, n);
    case Iface::PLMNavRepInstance:
      return MakeFacetOf<NavRepInstanceFacet>(owner, n);
    case Iface::PLMNavOccurrence:
      return MakeFacetOf<OccurrenceFacet>(owner, n);
    case Iface::PLMPort:
      return MakeFacetOf<PortFacet>(owner, n);
    case Iface::LinkableObject:
      return MakeFacetOf<LinkableFacet>(owner, n);
    // Null tells MakeFacet to try the next group's maker; a new navigation interface therefore
    // needs its own case here.
    default:
      return nullptr;
  }
}

}  // namespace qorsim
