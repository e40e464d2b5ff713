// The exported members: their argument checks, made before anything else is
// touched, and the hand-over to the subsystem that carries each one out.
#include "QORKSRXManagerServices.h"

#include <utility>

#include "QORApplicationFrame.h"
#include "rflp/RFLPServices.h"
#include "selection/EditorRouting.h"
#include "structure_editor/EditorDriver.h"

HRESULT QORKSRXManagerServices::XHighlightSelection(QORListPtrQORBaseUnknown& objects, int mode) {
  return qorksrx::HighlightSelection(objects, mode);
}

HRESULT QORKSRXManagerServices::XHighlightSelection(QORBaseUnknown* object, int mode) {
  if (object == nullptr) return E_INVALIDARG;
  // The list only points at the object: it adds no reference and frees
  // nothing when it goes.
  QORListPtrQORBaseUnknown objects(0);
  objects.Append(object);
  return XHighlightSelection(objects, mode);
}

HRESULT QORKSRXManagerServices::XHighlightInKSREditor(QORBaseUnknown* editor,
                                                      const QORRawCollPV& paths, int mode) {
  if (editor == nullptr) return E_FAIL;
  const int pathCount = paths.Size();
  if (pathCount <= 0) return E_FAIL;
  return qorksrx::HighlightInEditor(editor, paths, pathCount, mode);
}

HRESULT QORKSRXManagerServices::XHighlightInRFLPEditor(QORBaseUnknown* editor,
                                                       const QORRawCollPV& paths) {
  if (editor == nullptr) return E_FAIL;
  const int pathCount = paths.Size();
  if (pathCount <= 0) return E_FAIL;
  // The editor object is a QORFrmEditor handed over as its base.
  QORCSO* selection = static_cast<QORFrmEditor*>(editor)->GetCSO();
  if (selection == nullptr) return E_FAIL;
  return qorksrx::HighlightInRFLPEditor(editor, *selection, paths, pathCount);
}

HRESULT QORKSRXManagerServices::FindRFLPUINode(QORFrmEditor* editor, QORBaseUnknown_var entity,
                                               QORBaseUnknown_var& foundNode) {
  if (editor == nullptr || !entity) return E_INVALIDARG;
  return qorksrx::FindRFLPNode(editor, entity, foundNode);
}

HRESULT QORKSRXManagerServices::HighlightRFLPEntity(QORFrmEditor* editor, QORBaseUnknown_var entity,
                                                    QORBaseUnknown_var node, int mode) {
  // Held in locals, not in the parameters: which parameter is destroyed first
  // is the compiler's choice, the order of locals is not. The entity goes
  // back first, then the node, as with the host's own compiler.
  const QORBaseUnknown_var heldNode(std::move(node));
  const QORBaseUnknown_var heldEntity(std::move(entity));
  if (editor == nullptr || !heldEntity || !heldNode) return E_INVALIDARG;
  return qorksrx::HighlightRFLPEntityUnder(editor, heldEntity, heldNode, mode);
}
