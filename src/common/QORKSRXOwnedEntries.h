// The references that a navigation list holds, given back once, also when a
// platform call raises.
#pragma once

#include <utility>

namespace qorksrx {

// While it lives, `list` owns one reference to each of its non-null entries.
// When it goes, each of them is released (and its entry set to null when
// asked), then the list is emptied with memory handling 1. Declare it right
// after the list, so that the list outlives it.
template <class List>
class OwnedEntries {
 public:
  enum class Entries { Kept, Cleared };

  explicit OwnedEntries(List& list, Entries entries = Entries::Kept) noexcept
      : m_list(list), m_entries(entries) {}
  OwnedEntries(const OwnedEntries&) = delete;
  OwnedEntries& operator=(const OwnedEntries&) = delete;
  ~OwnedEntries() {
    const int size = m_list.Size();
    for (int i = 1; i <= size; ++i) {
      if (auto* entry = std::as_const(m_list)[i]) {
        entry->Release();
        if (m_entries == Entries::Cleared) m_list[i] = nullptr;
      }
    }
    m_list.RemoveAll(1);
  }

 private:
  List& m_list;
  Entries m_entries;
};

}  // namespace qorksrx
