// Picked objects turned into PLM identifier paths: which components stand
// for each object, by kind of object and by mode.
#pragma once

#include "QORCollections.h"
#include "QORPLMIdentification.h"
#include "selection/PLMIDPaths.h"

namespace qorksrx {

// The paths of one selection request and the working storage they are
// copied from. The list goes first, then the working identifiers.
struct SelectionPaths {
  // The last value written by the conversion; E_FAIL when none was.
  HRESULT result = E_FAIL;
  // Filled by the lookups; only a successful lookup's value is copied.
  QORPLMID ownId;
  QORPLMID referenceId;
  QORPLMID componentId;
  OwnedPLMIDPathList paths;
  // The copy made most recently; null when no identifier was obtained.
  const QORPLMID* lastCopy = nullptr;
};

// Appends to `out` one path for each identifier that stands for a picked
// object, in the order of the objects.
void ConvertSelection(QORListPtrQORBaseUnknown& objects, int mode, SelectionPaths& out);

}  // namespace qorksrx
