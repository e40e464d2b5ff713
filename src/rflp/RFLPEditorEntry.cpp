// Selecting in an RFLP editor the paths of a list whose leaves are loaded in
// the session: the editor's selection set is emptied, the loaded paths are
// kept in their order and handed to the product-structure driver in select
// mode.
#include "QORPLMIdentification.h"
#include "common/QORKSRXPlatformValues.h"
#include "common/QORKSRXSession.h"
#include "rflp/RFLPServices.h"
#include "selection/PLMIDPaths.h"

namespace qorksrx {

HRESULT HighlightInRFLPEditor(QORBaseUnknown* editor, QORCSO& selection, const QORRawCollPV& paths,
                              int pathCount) {
  selection.Empty(kNotifyNow);

  QORTosQuery_Filter searchFilter = kIdentitySearchFilter;
  QORComponentId id;
  // The caller's own path objects, in their order; the list only points at
  // them and touches none of them when it goes.
  PLMIDPathList loaded(0);
  ForEachPLMIDLeaf(paths, pathCount, [&](int, const PLMIDPath* path, const QORPLMID& leaf) {
    // Each path is judged by its own search; its proxy space goes with it.
    QORProxySpace space;
    if (FindInSession(leaf, space, id, searchFilter)) loaded.Append(const_cast<PLMIDPath*>(path));
  });
  // Re-entry through the exported member: its argument checks are part of
  // the contract (an empty list is refused there), so the call goes through
  // it, not the driver behind it.
  return QORKSRXManagerServices::XHighlightInKSREditor(editor, loaded, XHighlightSelect);
}

}  // namespace qorksrx
