// Tree editors: nodes of a tree-based editor and their properties.
#pragma once

#include "QORCollections.h"
#include "QORObjectModeler.h"

class QOR_PLATFORM_INTERFACE QORIImmUITreeNode : public QORBaseUnknown {
 public:
  // A new list of the node's child nodes, deleted by the caller, or null.
  virtual QORListValQORBaseUnknown_var* GetChildren() = 0;
};
QOR_DECLARE_INTERFACE_IID(QORIImmUITreeNode);
QOR_DECLARE_INTERFACE_VAR(QORIImmUITreeNode);

class QOR_PLATFORM_INTERFACE QORIImmUITreeNodeProperties : public QORBaseUnknown {
 public:
  virtual HRESULT GetNodeType(int& oType) = 0;
};
QOR_DECLARE_INTERFACE_IID(QORIImmUITreeNodeProperties);
QOR_DECLARE_INTERFACE_VAR(QORIImmUITreeNodeProperties);
