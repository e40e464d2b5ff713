// QORTreeEditors.h: the nodes of a tree editor and their properties.
#include "Facet.h"
#include "Internals.h"
#include "Text.h"

// Serves a tree node's children and its node type from the fields of the simulated object, once
// the call is entered and not skipped by a fault.
QORSIM_DEFINE_IID(QORIImmUITreeNode, 17);
QORSIM_DEFINE_IID(QORIImmUITreeNodeProperties, 18);

namespace qorsim {
namespace {

class TreeNodeFacet final : public Facet<QORIImmUITreeNode> {
 public:
  QORListValQORBaseUnknown_var* GetChildren() override {
    Outcome o = Enter("GetChildren");
    if (o.Skip() || !Self().hasChildrenList) return nullptr;
    InHostCall serving;
    auto* list = new QORListValQORBaseUnknown_var(0);
    for (Object* child : Self().children) {
      list->Append(child ? QORBaseUnknown_var(Internals::Identity(*child)->Base())
                         : QORBaseUnknown_var());
    }
    Internals::Note(o,
                    [&] { return ArgList{ListIdArg("yields", &QORPlatformAccess::Raw(*list))}; });
    return list;
  }
};

class TreeNodePropertiesFacet final : public Facet<QORIImmUITreeNodeProperties> {
 public:
  HRESULT GetNodeType(int& out) override {
    Outcome o = Enter("GetNodeType");
    if (o.Skip()) return o.hr;
    // Written only past the skip check, so a faulted call leaves the caller's value alone.
    out = Self().nodeType;
    return o.Result(S_OK);
  }
};

}  // namespace

std::unique_ptr<FacetBase> MakeTreeFacet(Object& owner, Iface iface) {
  const auto n = static_cast<std::uint8_t>(iface);
  switch (iface) {
    case Iface::TreeNode:
      return MakeFacetOf<TreeNodeFacet>(owner, n);
    case Iface::TreeNodeProperties:
      return MakeFacetOf<TreeNodePropertiesFacet>(owner, n);
    default:
      return nullptr;
  }
}

}  // namespace qorsim
