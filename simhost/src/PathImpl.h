// Storage of a simulated path element.
#pragma once

#include <vector>

#include "Internals.h"

namespace qorsim {

struct PathImpl {
  QORPathElement* self = nullptr;
  World::State* world = nullptr;
  std::vector<QORBaseUnknown*> chain;
  std::size_t cursor = 0;
  QORBaseUnknown* context = nullptr;
  long id = 0;  // identity in the journal and the set records
  // Facets lent by NextChildElement while it lives (most elements lend none).
  Sparse<std::vector<FacetBase*>> lends;
  // The world's heap path elements, in the order made.
  PathImpl* heapPrev = nullptr;
  PathImpl* heapNext = nullptr;
  int external = 0;  // references held by client code
  int internal = 0;  // references held by sets
  int searchOffset = 0;
  bool heap = false;
  bool zombie = false;  // given back for the last time, kept to catch later calls
};

inline PathImpl* Impl(const QORPathElement* p) {
  return static_cast<PathImpl*>(Internals::PathStorage(p));
}

inline void LinkHeap(World::State& s, PathImpl* d) {
  d->heapPrev = s.heapLast;
  d->heapNext = nullptr;
  (s.heapLast ? s.heapLast->heapNext : s.heapFirst) = d;
  s.heapLast = d;
}

inline void UnlinkHeap(World::State& s, PathImpl* d) {
  (d->heapPrev ? d->heapPrev->heapNext : s.heapFirst) = d->heapNext;
  (d->heapNext ? d->heapNext->heapPrev : s.heapLast) = d->heapPrev;
  d->heapPrev = d->heapNext = nullptr;
}

}  // namespace qorsim
