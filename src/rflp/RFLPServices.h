// The RFLP members of the service class, their argument checks included: the
// exported members and the driver's instance branch both call these.
#pragma once

#include "QORApplicationFrame.h"
#include "QORObjectModeler.h"

namespace qorksrx {

// FindRFLPUINode: E_INVALIDARG for a null editor or an empty entity, with
// `foundNode` untouched. `foundNode` is in-out: on success it holds the first
// child of the editor's root node whose type is the one the entity belongs
// under; otherwise it keeps what the caller put in it. The entity's copy is
// given back on every return.
HRESULT FindRFLPUINode(QORFrmEditor* editor, QORBaseUnknown_var entity,
                       QORBaseUnknown_var& foundNode);

// HighlightRFLPEntity: E_INVALIDARG for a null editor or an empty entity or
// node. Publishes the entity's occurrences under the node's components into
// the mode's target set, each addition notified at once (flag 1, whatever
// the mode); it never empties the set nor dispatches a change. Both copies
// are given back on every return, the entity's first.
HRESULT HighlightRFLPEntity(QORFrmEditor* editor, QORBaseUnknown_var entity,
                            QORBaseUnknown_var node, int mode);

}  // namespace qorksrx
