// QORTypeDictionary.h: adapter types and types, the type handle and the
// modeler package of a type.
#include "Facet.h"
#include "Internals.h"
#include "Text.h"

// Resolves an adapter type to its type and a type to the name of its modeler package. Both lookups
// start from the simulated object that owns the interface pointer they are given, check that
// argument, enter the call in the journal and then read a field of the owner. The type facets
// carry no behaviour of their own; they are the pointers that lead back to the owner.
QORSIM_DEFINE_IID(QORIAdpType, 13);
QORSIM_DEFINE_IID(QORIType, 14);

namespace qorsim {
namespace {

// Adds nothing to Facet; the class exists so that the factory has something concrete to make for
// this interface.
class AdpTypeFacet final : public Facet<QORIAdpType> {};
class TypeFacet final : public Facet<QORIType> {};

}  // namespace

std::unique_ptr<FacetBase> MakeTypeFacet(Object& owner, Iface iface) {
  const auto n = static_cast<std::uint8_t>(iface);
  switch (iface) {
    case Iface::AdpType:
      return MakeFacetOf<AdpTypeFacet>(owner, n);
    case Iface::Type:
      return MakeFacetOf<TypeFacet>(owner, n);
    default:
      return nullptr;
  }
}

}  // namespace qorsim

using qorsim::Iface;
using qorsim::Internals;
using qorsim::Object;
using qorsim::Outcome;

QORPLMTypeH::QORPLMTypeH(QORIAdpType* type) : m_type(type) {
  Internals::ValueMade(this, "QORPLMTypeH", [&] {
    Object* adp = qorsim::OwnerOf(m_type);
    return qorsim::ArgList{qorsim::NameArg("type", adp)};
  });
}
QORPLMTypeH::~QORPLMTypeH() {
  Internals::ValueGone(this, "QORPLMTypeH", "~QORPLMTypeH", [] { return qorsim::ArgList(); });
}

HRESULT QORPLMTypeH::GetIType(QORIType*& oType) const {
  Object* adp = qorsim::OwnerOf(m_type);
  qorsim::CheckArgument("GetIType", "type", m_type);
  Outcome o = qorsim::EnterStatic(
      "QORPLMTypeH", "GetIType", [&] { return qorsim::ArgList{qorsim::NameArg("type", adp)}; },
      adp);
  Internals::Note(o, [&] { return qorsim::ArgList{qorsim::PointerArg("out", oType)}; });
  if (o.Skip()) {
    if (o.kind == qorsim::FaultKind::SucceedEmpty) oType = nullptr;
    return o.hr;
  }
  void* p = adp ? qorsim::HandOut(adp->links.Read().type, Iface::Type) : nullptr;
  oType = static_cast<QORIType*>(p);
  return o.Result(p ? S_OK : E_FAIL);
}

HRESULT QORDixPLMNavServices::RetrieveModelerPackageNameFromType(const QORIType_var& type,
                                                                 QORUnicodeString& oName) {
  Object* owner = qorsim::OwnerOf(static_cast<QORIType*>(type));
  qorsim::CheckArgument("RetrieveModelerPackageNameFromType", "type", static_cast<QORIType*>(type));
  Outcome o = qorsim::EnterStatic(
      "QORDixPLMNavServices", "RetrieveModelerPackageNameFromType",
      [&] { return qorsim::ArgList{qorsim::NameArg("type", owner)}; }, owner);
  Internals::Note(
      o, [&] { return qorsim::ArgList{qorsim::FilledArg("name", oName.GetLengthInChar() != 0)}; });
  if (o.Skip()) return o.hr;
  if (owner == nullptr) return o.Result(E_FAIL);
  qorsim::SetText(oName, owner->links.Read().packageName);
  return o.Result(S_OK);
}
