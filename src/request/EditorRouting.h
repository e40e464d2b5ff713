// A selection request from picked objects to the editors that show them.
#pragma once

#include "QORCollections.h"
#include "QORObjectModeler.h"

namespace qorksrx {

// XHighlightSelection on a list: converts the picked objects into paths,
// hands the paths to the current editor (mode 2) or to every editor of the
// current layout, frees them and returns the last result.
HRESULT HighlightSelection(QORListPtrQORBaseUnknown& objects, int mode);
// XHighlightSelection on one object: E_INVALIDARG for a null object, else the
// list overload on a list of one.
HRESULT HighlightSelection(QORBaseUnknown* object, int mode);

}  // namespace qorksrx
