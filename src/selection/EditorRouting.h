// A selection request from picked objects to the editors that show them.
#pragma once

#include "QORCollections.h"

namespace qorksrx {

// XHighlightSelection on a list: converts the picked objects into paths,
// hands the paths to the current editor (mode 2) or to every editor of the
// current layout, frees them and returns the last result.
HRESULT HighlightSelection(QORListPtrQORBaseUnknown& objects, int mode);

}  // namespace qorksrx
