// Instances and references: not built yet; a path that resolves to one
// publishes nothing.
#include "EditorDriver.h"

namespace qorksrx {

void HighlightInstanceOrReference(EditorCall&, const ResolvedEntity&) {}

}  // namespace qorksrx
