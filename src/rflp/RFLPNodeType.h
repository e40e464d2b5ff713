// The type codes that the nodes of an RFLP tree report through GetNodeType.
#pragma once

namespace qorksrx {

enum RFLPNodeType : int {
  // The root node of an RFLP tree; also what an entity that is not a PLM
  // component looks for among the root's children.
  NodeTypeRoot = 4,
  // A view for PLM components of any other modeler package.
  NodeTypeOther = 5,
  NodeTypeFunctional = 6,
  NodeTypeLogical = 7,
  NodeTypeProduct = 8,
};

}  // namespace qorksrx
