// Counts the program's heap allocations, and apart from them those made by
// the code of one module (the library, or the benchmark program itself for
// the floors): an allocation is the module's when operator new is called from
// its code.
#pragma once

#include <cstddef>

namespace qorbench {

struct HeapCounts {
  long allocations = 0;     // every operator new
  long ownAllocations = 0;  // those called from the watched module
  long ownBytes = 0;        // bytes of those
  long liveBytes = 0;       // usable bytes alive now
  long peakBytes = 0;       // highest liveBytes since the last ResetPeak
};

enum class Module { Library, Program };

// Which module's allocations count as own from now on.
void WatchModule(Module module);
HeapCounts ReadHeapCounts();
// Starts a new peak from the bytes alive now.
void ResetHeapPeak();

}  // namespace qorbench
