#include "selection/PLMIDPaths.h"

#include <memory>

#include "common/QORKSRXPlatformValues.h"

namespace qorksrx {

QORPLMID* AppendPLMIDPath(PLMIDPathList& list, const QORPLMID& id) {
  // Both pieces stay owned here until the list holds them, so that a failed
  // allocation on the way leaks nothing.
  auto copy = std::make_unique<QORPLMID>(id);
  auto path = std::make_unique<PLMIDPath>(0);
  path->Append(copy.get());
  list.Append(path.get());
  static_cast<void>(path.release());  // the list holds it now
  return copy.release();
}

void FreePLMIDPaths(PLMIDPathList& list) {
  const int pathCount = list.Size();
  for (int i = 1; i <= pathCount; ++i) {
    PLMIDPath* path = static_cast<PLMIDPath*>(list[i]);
    if (path == nullptr) continue;
    const int idCount = path->Size();
    for (int j = 1; j <= idCount; ++j) {
      delete static_cast<QORPLMID*>((*path)[j]);
    }
    path->RemoveAll(kForgetEntries);
    delete path;
  }
  list.RemoveAll(kForgetEntries);
}

}  // namespace qorksrx
