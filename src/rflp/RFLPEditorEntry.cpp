// Selecting in an RFLP editor the paths of a list whose leaves are loaded in
// the session: the editor's selection set is emptied, the loaded paths are
// kept in their order and handed to the product-structure driver in select
// mode.
#include "PLMIDPaths.h"
#include "QORKSRXSession.h"
#include "QORPLMIdentification.h"
#include "RFLPServices.h"

namespace qorksrx {

HRESULT HighlightInRFLPEditor(QORBaseUnknown* editor, QORCSO& selection, const QORRawCollPV& paths,
                              int pathCount) {
  selection.Empty(1);

  QORTosQuery_Filter searchFilter = 2;
  QORComponentId id;
  // The caller's own path objects, in their order; the list only points at
  // them and touches none of them when it goes.
  PLMIDPathList loaded(0);
  ForEachPLMIDLeaf(paths, pathCount, [&](int, const PLMIDPath* path, const QORPLMID& leaf) {
    // Each path is judged by its own search; its proxy space goes with it.
    QORProxySpace space;
    if (FindInSession(leaf, space, id, searchFilter)) loaded.Append(const_cast<PLMIDPath*>(path));
  });
  return QORKSRXManagerServices::XHighlightInKSREditor(editor, loaded, XHighlightSelect);
}

}  // namespace qorksrx
