// The RFLP members of the service class after their argument checks.
#pragma once

#include "QORApplicationFrame.h"
#include "QORKSRXManagerServices.h"

namespace qorksrx {

// FindRFLPUINode: `editor` is not null and `entity` not empty. `foundNode`
// is in-out: on success it holds the first child of the editor's root node
// whose type is the one the entity belongs under; otherwise it keeps what
// the caller put in it.
HRESULT FindRFLPNode(QORFrmEditor* editor, QORBaseUnknown* entity, QORBaseUnknown_var& foundNode);

// HighlightRFLPEntity: `editor` is not null, `entity` and `node` are not
// empty. Publishes the entity's occurrences under the node's components into
// the mode's target set, without emptying or notifying it.
HRESULT HighlightRFLPEntityUnder(QORFrmEditor* editor, QORBaseUnknown* entity, QORBaseUnknown* node,
                                 int mode);

// XHighlightInRFLPEditor: `editor` is not null, `pathCount` (the list's size,
// read once) is at least 1 and `selection` is the editor's selection set.
HRESULT HighlightInRFLPEditor(QORBaseUnknown* editor, QORCSO& selection, const QORRawCollPV& paths,
                              int pathCount);

}  // namespace qorksrx
