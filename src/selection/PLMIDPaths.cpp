/*
 * Frees a path list from the inside out: identifiers, then their path, and last the list's
 * entries.
 */
#include "selection/PLMIDPaths.h"

#include "common/QORKSRXPlatformValues.h"

namespace qorksrx {

void FreePLMIDPaths(PLMIDPathList& list) {
  const int pathCount = list.Size();
  for (int i = 1; i <= pathCount; ++i) {
    PLMIDPath* path = static_cast<PLMIDPath*>(list[i]);
    if (path == nullptr) continue;
    const int idCount = path->Size();
    for (int j = 1; j <= idCount; ++j) {
      // A null identifier needs no check, since delete ignores it.
      delete static_cast<QORPLMID*>((*path)[j]);
    }
    path->RemoveAll(kForgetEntries);
    delete path;
  }
  // Until this call the entries still point at deleted paths.
  list.RemoveAll(kForgetEntries);
}

}  // namespace qorksrx
