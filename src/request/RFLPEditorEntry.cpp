// Selecting in an RFLP editor the paths of a list whose leaves are loaded in
// the session: the editor's selection set is emptied, every path is searched,
// and then the loaded paths are handed, in their order, to the
// product-structure driver in select mode.
#include "request/RFLPEditorEntry.h"

#include <cstddef>
#include <memory>

#include "QORApplicationFrame.h"
#include "QORKSRXManagerServices.h"
#include "QORPLMIdentification.h"
#include "common/QORKSRXPlatformValues.h"
#include "common/QORKSRXSession.h"
#include "selection/PLMIDPaths.h"
#include "structure_editor/EditorDriver.h"

namespace qorksrx {

HRESULT HighlightInRFLPEditor(QORBaseUnknown* editor, const QORRawCollPV& paths) {
  if (editor == nullptr) return E_FAIL;
  const int pathCount = paths.Size();
  if (pathCount <= 0) return E_FAIL;
  // The editor object is a QORFrmEditor handed over as its base.
  QORCSO* selection = static_cast<QORFrmEditor*>(editor)->GetCSO();
  if (selection == nullptr) return E_FAIL;
  selection->Empty(kNotifyNow);

  QORTosQuery_Filter searchFilter = kIdentitySearchFilter;
  QORComponentId id;
  // One flag a path, 0 until its leaf is found. Each path is judged by its
  // own search; its proxy space goes with it.
  std::unique_ptr<int[]> found = std::make_unique<int[]>(static_cast<std::size_t>(pathCount));
  ForEachPLMIDLeaf(paths, pathCount, [&](int i, const PLMIDPath*, const QORPLMID& leaf) {
    QORProxySpace space;
    if (FindInSession(leaf, space, id, searchFilter)) found[i - 1] = 1;
  });

  // Every path is searched before the list is made. It holds the caller's
  // own path objects, in their order, and touches none of them when it goes.
  PLMIDPathList loaded(0);
  for (int i = 1; i <= pathCount; ++i) {
    if (found[i - 1] != 0) loaded.Append(paths[i]);
  }
  const HRESULT result = HighlightInKSREditor(editor, loaded, XHighlightSelect);
  // The flags go first; the list, then the id, at the return.
  found.reset();
  return result;
}

}  // namespace qorksrx
