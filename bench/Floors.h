// Floors: the platform calls and allocations that the library's members make
// in the benchmarked worlds, in the same order, written as plain loops. Each
// covers the paths that its flow's world takes and no other.
#pragma once

#include "QORPlatform.h"

namespace qorbench {
namespace floors {

// XHighlightInKSREditor on an editor without content highlighting.
HRESULT HighlightInEditor(QORBaseUnknown* editor, const QORRawCollPV& paths, int mode);

// XHighlightSelection over the windows of the current layout (modes 1 and 3).
HRESULT HighlightSelection(QORListPtrQORBaseUnknown& objects, int mode);

// XHighlightInRFLPEditor.
HRESULT HighlightInRFLPEditor(QORBaseUnknown* editor, const QORRawCollPV& paths);

// HighlightRFLPEntity with a reference as the entity, in modes other than 2.
HRESULT HighlightRFLPEntity(QORFrmEditor* editor, QORBaseUnknown_var entity,
                            QORBaseUnknown_var node, int mode);

}  // namespace floors
}  // namespace qorbench
