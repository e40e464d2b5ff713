// The caller's side of a PLMIDPathList: what a module writes to hand the
// library identifier paths of its own. The caller makes the list, its paths
// and their identifiers, and frees them after the call; the library only
// reads them.
#pragma once

#include <memory>
#include <vector>

#include "QORKSRXManagerServices.h"
#include "QORPLMIdentification.h"

namespace example {

// A PLMIDPathList that its maker owns. Each path holds heap copies of the
// identifiers it was given, root first, leaf last; everything is freed when
// the list goes, also when an allocation fails half-way.
class CallerPathList {
 public:
  CallerPathList() : m_list(0) {}
  CallerPathList(const CallerPathList&) = delete;
  CallerPathList& operator=(const CallerPathList&) = delete;
  ~CallerPathList() {
    for (int i = 1; i <= m_list.Size(); ++i) {
      auto* path = static_cast<PLMIDPath*>(m_list[i]);
      for (int j = 1; j <= path->Size(); ++j) delete static_cast<QORPLMID*>((*path)[j]);
      delete path;
    }
  }

  // Adds a path from the root identifier to the leaf one. The library reads
  // only the leaf.
  void Add(const std::vector<QORPLMID>& rootToLeaf) {
    auto path = std::make_unique<PLMIDPath>(0);
    m_list.Append(path.get());
    PLMIDPath* held = path.release();  // the destructor frees it now
    for (const QORPLMID& id : rootToLeaf) {
      auto copy = std::make_unique<QORPLMID>(id);
      held->Append(copy.get());
      copy.release();
    }
  }

  const PLMIDPathList& List() const { return m_list; }

 private:
  PLMIDPathList m_list;
};

// Adds a one-identifier path for each component whose identifier the
// session gives; returns how many were added.
inline int AddComponents(CallerPathList& paths, const std::vector<QORIPLMComponent*>& components) {
  int added = 0;
  for (QORIPLMComponent* component : components) {
    QORPLMID id;
    if (FAILED(QORKSRNavPLMServices::GetPLMID(component, id, 0, 0))) continue;
    paths.Add({id});
    ++added;
  }
  return added;
}

}  // namespace example
