// Finding the RFLP tree node under which a PLM entity belongs: the root node
// of the editor's current root path, of type 4, and among its children the
// first one whose type matches the modeler package of the entity's type.
#include <memory>

#include "QORCollections.h"
#include "QORPLMNavigation.h"
#include "QORProductStructure.h"
#include "QORTreeEditors.h"
#include "QORTypeDictionary.h"
#include "QORVisualizationPaths.h"
#include "common/QORKSRXOwned.h"
#include "rflp/RFLPNodeType.h"
#include "rflp/RFLPServices.h"

namespace qorksrx {
namespace {

// What a node's type reads as when GetNodeType writes nothing: no entity
// looks for it, so such a node matches nothing (and is no root). Without it
// a failed read would leave the previous node's type in place.
constexpr int kUnreadNodeType = -1;

int ReadNodeType(QORIImmUITreeNodeProperties& properties) {
  int type = kUnreadNodeType;
  properties.GetNodeType(type);
  return type;
}

// The view each modeler package is shown under; the first match decides.
struct PackageView {
  const char* package;
  RFLPNodeType nodeType;
};
constexpr PackageView kPackageViews[] = {
    {"PRODUCT", NodeTypeProduct},
    {"RFLPLMFunctional", NodeTypeFunctional},
    {"RFLPLMFunctionalCommunication", NodeTypeFunctional},
    {"RFLPLMFlow", NodeTypeFunctional},
    {"RFLKSRLogical", NodeTypeLogical},
    {"RFLKSRLogicalCommunication", NodeTypeLogical},
    {"RFLKSRSystemType", NodeTypeLogical},
};

int NodeTypeOfPackage(const QORUnicodeString& package) {
  for (const PackageView& view : kPackageViews) {
    if (package == view.package) return view.nodeType;
  }
  return NodeTypeOther;
}

// The component's type: a typed instance says it itself; any other component
// through its adapter type. Empty when it cannot be obtained.
Owned<QORIType> TypeOf(QORIPLMComponent& component) {
  Owned<QORIInstance> instance;
  if (QueryInto(&component, IID_QORIInstance, instance)) {
    return Owned<QORIType>(instance->GetType());
  }
  Owned<QORIType> type;
  Owned<QORIAdpType> adpType;
  HRESULT hr = component.GetAdpType(adpType.Out());
  if (adpType) {
    QORPLMTypeH handle(adpType.Get());
    hr = handle.GetIType(type.Out());
    // The adapter type goes before its handle.
    adpType.Reset();
  }
  // A type handed out by a failed call is given back, not used.
  if (FAILED(hr)) type.Reset();
  return type;
}

// Writes into `package` the name of the modeler package that defines the
// component's type; a type that cannot be obtained leaves it as it was.
void RetrievePackageName(QORIPLMComponent& component, QORUnicodeString& package) {
  if (Owned<QORIType> type = TypeOf(component)) {
    QORDixPLMNavServices::RetrieveModelerPackageNameFromType(QORIType_var(type.Get()), package);
  }
}

// Among the root's children, the first one of type `sought`, into
// `foundNode`; a node found already ends the scan before it starts.
HRESULT ScanChildren(QORIImmUITreeNode& root, int sought, QORBaseUnknown_var& foundNode) {
  // The list is the lookup's: it goes, with its references, after the scan.
  if (std::unique_ptr<QORListValQORBaseUnknown_var> children{root.GetChildren()}) {
    const int childCount = children->Size();
    for (int k = 1; k <= childCount && !foundNode; ++k) {
      QORIImmUITreeNode_var child((*children)[k]);
      QORIImmUITreeNodeProperties_var properties(child);
      if (properties && ReadNodeType(*properties) == sought) foundNode = child;
    }
  }
  return foundNode ? S_OK : E_FAIL;
}

}  // namespace

HRESULT FindRFLPUINode(QORFrmEditor* editor, QORBaseUnknown_var entity,
                       QORBaseUnknown_var& foundNode) {
  if (editor == nullptr || !entity) return E_INVALIDARG;

  QORPathElement rootPath(nullptr);
  // The root path may name another editor; that stays with the lookup.
  QORFrmEditor* ownEditor = editor;
  int state = 0;
  const HRESULT rootResult = QORKSRNavUtilities::GetCurrentRootPath(rootPath, ownEditor, state);
  if (FAILED(rootResult)) return rootResult;
  // An empty root path is no failure, but there is no node to find.
  if (rootPath.GetSize() <= 0) return rootResult;

  rootPath.InitToTopElement();
  QORIImmUITreeNode_var rootNode(rootPath.NextChildElement());
  // A top object that is no tree node leaves the node empty, and an empty
  // node gives no properties: this one check fails both.
  QORIImmUITreeNodeProperties_var rootProperties(rootNode);
  if (!rootProperties) return E_FAIL;
  if (ReadNodeType(*rootProperties) != NodeTypeRoot) return E_FAIL;

  // Only an RFLP tree gets this far: nothing is asked of the entity before.
  // An entity that is not a component looks for a root-like child.
  Owned<QORIPLMComponent> component;
  if (!QueryInto(entity, IID_QORIPLMComponent, component)) {
    return ScanChildren(*rootNode, NodeTypeRoot, foundNode);
  }
  // The package name lives to the return: it goes after the children list,
  // before the root node's holders, the root path and the entity's copy.
  QORUnicodeString package;
  RetrievePackageName(*component.Get(), package);
  const int sought = NodeTypeOfPackage(package);
  // The component goes before the children are asked for.
  component.Reset();
  return ScanChildren(*rootNode, sought, foundNode);
}

}  // namespace qorksrx
