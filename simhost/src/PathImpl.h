// Storage of a simulated path element.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Internals.h"
#include "PathChain.h"

namespace qorsim {

struct PathImpl {
  // What few elements are given or do: an interactive context, a search
  // offset, facets lent by NextChildElement while the element lives.
  struct Extras {
    QORBaseUnknown* context = nullptr;
    int searchOffset = 0;
    std::vector<FacetBase*> lends;
  };

  World::State* world = nullptr;
  PathChain chain;
  long id = 0;  // identity in the journal and the set records
  std::unique_ptr<Extras> extras;
  // The world's heap path elements, in the order made.
  PathImpl* heapPrev = nullptr;
  PathImpl* heapNext = nullptr;
  std::uint32_t cursor = 0;  // where NextChildElement is in the chain
  int external = 0;          // references held by client code
  int internal = 0;          // references held by sets
  // A heap element's storage sits this far into the element's block.
  std::uint16_t offsetInBlock = 0;
  bool heap = false;
  bool zombie = false;  // given back for the last time, kept to catch later calls

  Extras& Extra() {
    if (!extras) extras = std::make_unique<Extras>();
    return *extras;
  }
  // The element whose storage this is, for a heap element.
  QORPathElement* HeapElement() {
    return reinterpret_cast<QORPathElement*>(reinterpret_cast<char*>(this) - offsetInBlock);
  }
};

inline PathImpl* Impl(const QORPathElement* p) { return static_cast<PathImpl*>(PathStorage(p)); }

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
