// The branches for representations, instances and references, and ports.
// They are not built yet: a path that resolves to one of these kinds
// publishes nothing and leaves the call's result as it was.
#include "EditorDriver.h"

namespace qorksrx {

void HighlightRepresentation(EditorCall&, const ResolvedEntity&) {}
void HighlightInstanceOrReference(EditorCall&, const ResolvedEntity&) {}
void HighlightPort(EditorCall&, const ResolvedEntity&) {}

}  // namespace qorksrx
