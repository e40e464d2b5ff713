// The product-structure editor driver: XHighlightInKSREditor, and the branches that handle each
// kind of PLM entity it finds, each over the call's state (EditorCall.h).
#pragma once

#include "structure_editor/EditorCall.h"

namespace qorksrx {

// XHighlightInKSREditor: E_FAIL, with nothing asked of the editor, for a null
// editor or an empty list; else the editor's content highlighting, or its
// target set emptied and filled with what the paths' leaves resolve to.
HRESULT HighlightInKSREditor(QORBaseUnknown* editor, const QORRawCollPV& paths, int mode);

// The branches for the kinds of entity that need more than the component
// step. Each releases what it acquires before it returns.
void HighlightRepresentation(EditorCall& call, const ResolvedEntity& entity);
void HighlightInstanceOrReference(EditorCall& call, const ResolvedEntity& entity);
void HighlightPort(EditorCall& call, const ResolvedEntity& entity);

}  // namespace qorksrx
