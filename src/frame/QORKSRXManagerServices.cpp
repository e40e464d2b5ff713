// The exported members: each hands its arguments, as it received them, to the
// library's own entry that checks and serves them. The library's callers
// inside it call those entries too, never back through this class.
#include "QORKSRXManagerServices.h"

#include <utility>

#include "request/EditorRouting.h"
#include "request/RFLPEditorEntry.h"
#include "rflp/RFLPServices.h"
#include "structure_editor/EditorDriver.h"

HRESULT QORKSRXManagerServices::XHighlightSelection(QORListPtrQORBaseUnknown& objects, int mode) {
  return qorksrx::HighlightSelection(objects, mode);
}

HRESULT QORKSRXManagerServices::XHighlightSelection(QORBaseUnknown* object, int mode) {
  return qorksrx::HighlightSelection(object, mode);
}

HRESULT QORKSRXManagerServices::XHighlightInKSREditor(QORBaseUnknown* editor,
                                                      const QORRawCollPV& paths, int mode) {
  return qorksrx::HighlightInKSREditor(editor, paths, mode);
}

HRESULT QORKSRXManagerServices::XHighlightInRFLPEditor(QORBaseUnknown* editor,
                                                       const QORRawCollPV& paths) {
  return qorksrx::HighlightInRFLPEditor(editor, paths);
}

// The smart pointers move on: the caller's copies are the entries' own, with
// no reference taken or given back here.
HRESULT QORKSRXManagerServices::FindRFLPUINode(QORFrmEditor* editor, QORBaseUnknown_var entity,
                                               QORBaseUnknown_var& foundNode) {
  return qorksrx::FindRFLPUINode(editor, std::move(entity), foundNode);
}

HRESULT QORKSRXManagerServices::HighlightRFLPEntity(QORFrmEditor* editor, QORBaseUnknown_var entity,
                                                    QORBaseUnknown_var node, int mode) {
  return qorksrx::HighlightRFLPEntity(editor, std::move(entity), std::move(node), mode);
}
