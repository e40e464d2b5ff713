// The references that a navigation list holds, given back once, also when a
// platform call raises.
#pragma once

#include <utility>

#include "common/QORKSRXPlatformValues.h"

namespace qorksrx {

// What the holder does with an entry once its reference is given back.
enum class EntryPolicy { Keep, Clear };

// While it lives, `list` owns one reference to each of its non-null entries.
// When it goes, each of them is released (and its entry set to null when
// asked, EntryPolicy::Clear), then the list is emptied (kForgetEntries).
// Declare it right after the list, so that the list outlives it.
template <class List>
class OwnedEntries {
 public:
  // The list type is deduced: `OwnedEntries held(list, EntryPolicy::Clear)`.
  explicit OwnedEntries(List& list, EntryPolicy entries = EntryPolicy::Keep) noexcept
      : m_list(list), m_entries(entries) {}
  OwnedEntries(const OwnedEntries&) = delete;
  OwnedEntries& operator=(const OwnedEntries&) = delete;
  ~OwnedEntries() {
    const int size = m_list.Size();
    for (int i = 1; i <= size; ++i) {
      if (auto* entry = std::as_const(m_list)[i]) {
        entry->Release();
        if (m_entries == EntryPolicy::Clear) m_list[i] = nullptr;
      }
    }
    m_list.RemoveAll(kForgetEntries);
  }

 private:
  List& m_list;
  EntryPolicy m_entries;
};

}  // namespace qorksrx
