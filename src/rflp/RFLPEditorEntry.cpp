// Selecting in an RFLP editor the paths of a list whose leaves are loaded in
// the session: the editor's selection set is emptied, the loaded paths are
// kept in their order and handed to the product-structure driver in select
// mode.
#include "PLMIDPaths.h"
#include "QORPLMIdentification.h"
#include "RFLPServices.h"

namespace qorksrx {
namespace {

// True when `leaf` is loaded in the session: a search that answers exactly
// 0 and names a component. The id is cleared first, so that a search that
// answers without writing cannot borrow an earlier path's component.
bool IsLoaded(const QORPLMID& leaf, QORComponentId& id, QORTosQuery_Filter& searchFilter) {
  QORProxySpace space;
  if (FAILED(QORProxySpace::GetProxySpaceByPLMID(nullptr, leaf, space, 0, false))) return false;
  id = QORComponentId();
  return space.Search_ByPhysicalIdentity(leaf, id, searchFilter, false) == S_OK && !id.IsNull();
}

}  // namespace

HRESULT HighlightInRFLPEditor(QORBaseUnknown* editor, QORCSO& selection, const QORRawCollPV& paths,
                              int pathCount) {
  selection.Empty(1);

  QORTosQuery_Filter searchFilter = 2;
  QORComponentId id;
  // The caller's own path objects, in their order; the list only points at
  // them and touches none of them when it goes.
  PLMIDPathList loaded(0);
  ForEachPLMIDLeaf(paths, pathCount, [&](int, const PLMIDPath* path, const QORPLMID& leaf) {
    if (IsLoaded(leaf, id, searchFilter)) loaded.Append(const_cast<PLMIDPath*>(path));
  });
  return QORKSRXManagerServices::XHighlightInKSREditor(editor, loaded, XHighlightSelect);
}

}  // namespace qorksrx
