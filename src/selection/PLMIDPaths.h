// PLM identifier paths: the one place that builds, reads and frees them.
//
// A PLMIDPathList holds PLMIDPath pointers; each path holds pointers to heap
// QORPLMID copies from its root (element 1) to its leaf (the last element).
// Receivers read only the leaf and never change the list or its paths.
#pragma once

#include <memory>

#include "QORKSRXManagerServices.h"
#include "QORPLMIdentification.h"

namespace qorksrx {

// The leaf identifier of `path`, or null when the path gives nothing to
// resolve: a null path, an empty one, or one whose last element is null.
inline const QORPLMID* PLMIDPathLeaf(const PLMIDPath* path) {
  if (path == nullptr) return nullptr;
  const int size = path->Size();
  if (size <= 0) return nullptr;
  return static_cast<const QORPLMID*>((*path)[size]);
}

// Calls visit(index, path, leaf) for each of the first `size` paths of `list`
// that has a leaf, in order. The caller reads the size once and passes it.
template <class Visit>
void ForEachPLMIDLeaf(const PLMIDPathList& list, int size, Visit&& visit) {
  for (int i = 1; i <= size; ++i) {
    const PLMIDPath* path = static_cast<const PLMIDPath*>(list[i]);
    if (const QORPLMID* leaf = PLMIDPathLeaf(path)) visit(i, path, *leaf);
  }
}

// Appends to `list` a new one-identifier path that holds a heap copy of `id`,
// and returns that copy. Made once for each identifier of a selection, in the
// conversion's loop: defined here, so that the compiler puts it in place
// there.
inline QORPLMID* AppendPLMIDPath(PLMIDPathList& list, const QORPLMID& id) {
  // Both pieces stay owned here until the list holds them, so that a failed
  // allocation on the way leaks nothing.
  auto copy = std::make_unique<QORPLMID>(id);
  auto path = std::make_unique<PLMIDPath>(0);
  path->Append(copy.get());
  list.Append(path.get());
  static_cast<void>(path.release());  // the list holds it now
  return copy.release();
}

// Frees every path of `list` and the identifiers they hold (null paths and
// null identifiers are passed over), then empties the list itself.
void FreePLMIDPaths(PLMIDPathList& list);

// A PLMIDPathList that this module builds and frees: its paths and their
// identifiers are freed when it goes, on every return and on unwinding.
class OwnedPLMIDPathList {
 public:
  OwnedPLMIDPathList() : m_list(0) {}
  OwnedPLMIDPathList(const OwnedPLMIDPathList&) = delete;
  OwnedPLMIDPathList& operator=(const OwnedPLMIDPathList&) = delete;
  ~OwnedPLMIDPathList() { FreePLMIDPaths(m_list); }

  const PLMIDPathList& List() const noexcept { return m_list; }
  // See AppendPLMIDPath.
  QORPLMID* Append(const QORPLMID& id) { return AppendPLMIDPath(m_list, id); }

 private:
  PLMIDPathList m_list;
};

}  // namespace qorksrx
