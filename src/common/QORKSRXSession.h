// Finding a PLM identifier again in the session.
#pragma once

#include "QORPLMIdentification.h"

namespace qorksrx {

// Finds the session's component for `leaf`, searching in `space`. Only a
// search that answers exactly 0 and names a component counts as found. The
// id is cleared first, so that a search that answers without writing cannot
// leave an earlier path's component behind.
inline bool FindInSession(const QORPLMID& leaf, QORProxySpace& space, QORComponentId& id,
                          QORTosQuery_Filter& searchFilter) {
  if (FAILED(QORProxySpace::GetProxySpaceByPLMID(nullptr, leaf, space, 0, false))) return false;
  id = QORComponentId();
  return space.Search_ByPhysicalIdentity(leaf, id, searchFilter, false) == S_OK && !id.IsNull();
}

}  // namespace qorksrx
