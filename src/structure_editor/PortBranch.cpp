// Ports: not built yet; a path that resolves to one publishes nothing and
// leaves the call's result as it was.
#include "EditorDriver.h"

namespace qorksrx {

void HighlightPort(EditorCall&, const ResolvedEntity&) {}

}  // namespace qorksrx
