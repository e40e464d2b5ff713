// Selecting in an RFLP editor the paths of a list whose leaves are loaded.
#pragma once

#include "QORCollections.h"
#include "QORObjectModeler.h"

namespace qorksrx {

// XHighlightInRFLPEditor: E_FAIL, with nothing emptied, for a null editor, an
// empty list or an editor without a selection set; else empties that set and
// hands the paths whose leaves are loaded to the driver in select mode.
HRESULT HighlightInRFLPEditor(QORBaseUnknown* editor, const QORRawCollPV& paths);

}  // namespace qorksrx
