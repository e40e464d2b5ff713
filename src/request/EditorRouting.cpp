#include "request/EditorRouting.h"

#include "QORApplicationFrame.h"
#include "QOREditorInterfaces.h"
#include "common/QORKSRXModes.h"
#include "common/QORKSRXOwned.h"
#include "common/QORKSRXPlatformValues.h"
#include "selection/SelectionPaths.h"
#include "structure_editor/EditorDriver.h"

namespace qorksrx {
namespace {

// Serves every window of the current layout, as the layout listed them when
// the routing began.
HRESULT RouteToLayout(const PLMIDPathList& paths, int mode, HRESULT result) {
  QORFrmLayout* layout = QORFrmLayout::GetCurrentLayout();
  if (layout == nullptr) return result;
  // A copy: editors served along the way may change the layout's own list.
  const QORListPtrQORFrmWindow windows(layout->GetWindowList(kEveryWindowKind, kEveryWindowFlags));
  const int count = windows.Size();
  for (int w = 1; w <= count; ++w) {
    QORFrmWindow* window = windows[w];
    if (window == nullptr) continue;
    QORFrmEditor* editor = window->GetEditor();
    if (editor == nullptr) continue;
    auto* objectEditor = static_cast<QORFrmObjectEditor*>(
        QORSysDynamicCast(QORFrmObjectEditor::MetaObject(), editor, "QORFrmObjectEditor"));
    if (objectEditor != nullptr) {
      QORBaseUnknown* edited = objectEditor->GetEditedObject();
      if (edited == nullptr) continue;
      // An edited object with an X manager takes the paths itself.
      Owned<QORIKeloXManager> manager;
      if (QueryInto(edited, IID_QORIKeloXManager, manager)) {
        result = manager->HighlightPLMIDPaths(paths);
        continue;
      }
    }
    result = HighlightInKSREditor(editor, paths, mode);
  }
  return result;
}

}  // namespace

HRESULT HighlightSelection(QORListPtrQORBaseUnknown& objects, int mode) {
  SelectionPaths selection;
  ConvertSelection(objects, mode, selection);
  const PLMIDPathList& paths = selection.paths.List();
  HRESULT result = selection.result;
  if (TargetsHighlightSet(mode)) {
    // The current editor is served even when no identifier was obtained.
    if (QORFrmEditor* editor = QORFrmEditor::GetCurrentEditor()) {
      result = HighlightInKSREditor(editor, paths, mode);
    }
  } else if (selection.lastCopy != nullptr) {
    result = RouteToLayout(paths, mode, result);
  }
  // `selection` frees the paths and their identifiers, then the working
  // identifiers.
  return result;
}

HRESULT HighlightSelection(QORBaseUnknown* object, int mode) {
  if (object == nullptr) return E_INVALIDARG;
  // The list only points at the object: it adds no reference and frees
  // nothing when it goes.
  QORListPtrQORBaseUnknown objects(0);
  objects.Append(object);
  return HighlightSelection(objects, mode);
}

}  // namespace qorksrx
