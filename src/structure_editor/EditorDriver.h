// The product-structure editor driver: XHighlightInKSREditor after its
// argument checks, and the branches that handle each kind of PLM entity it
// finds, each over the call's state (EditorCall.h).
#pragma once

#include "structure_editor/EditorCall.h"

namespace qorksrx {

// XHighlightInKSREditor after its argument checks: `editor` is not null and
// `pathCount` (the list's size, read once) is at least 1.
HRESULT HighlightInEditor(QORBaseUnknown* editor, const QORRawCollPV& paths, int pathCount,
                          int mode);

// The branches for the kinds of entity that need more than the component
// step. Each releases what it acquires before it returns.
void HighlightRepresentation(EditorCall& call, const ResolvedEntity& entity);
void HighlightInstanceOrReference(EditorCall& call, const ResolvedEntity& entity);
void HighlightPort(EditorCall& call, const ResolvedEntity& entity);

}  // namespace qorksrx
