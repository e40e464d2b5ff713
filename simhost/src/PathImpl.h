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
  long external = 0;  // references held by client code
  long internal = 0;  // references held by sets
  bool heap = false;
  bool zombie = false;  // given back for the last time, kept to catch later calls
  int searchOffset = 0;
  QORBaseUnknown* context = nullptr;
  long id = 0;                    // identity in the journal and the set records
  std::vector<FacetBase*> lends;  // facets lent by NextChildElement while it lives
};

inline PathImpl* Impl(const QORPathElement* p) {
  return static_cast<PathImpl*>(Internals::PathStorage(p));
}

}  // namespace qorsim
