/*
 * Replaces the global operator new and delete with malloc and free plus bookkeeping in one shared
 * g_counts. WatchModule looks up the address range of a module's code, and an allocation whose
 * return address falls in that range also counts as own. The allocation counts are never reset, so
 * a caller reads them before and after a call and takes the difference.
 */
#include "CountingAllocator.h"

#include <link.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qorbench {
namespace {

// The benchmark program runs its flows on one thread.
HeapCounts g_counts;

// Half-open address range; the default one is empty and holds no address.
struct Range {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
  bool Holds(std::uintptr_t a) const { return a >= low && a < high; }
};
Range g_own;

struct Search {
  const char* namepart;  // null: the program itself
  Range found;
};

// Callback of dl_iterate_phdr: 0 goes on to the next loaded object, 1 ends the walk with the first
// executable segment of the matching one.
int FindCode(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  const char* name = info->dlpi_name ? info->dlpi_name : "";
  const bool match =
      search->namepart ? std::strstr(name, search->namepart) != nullptr : name[0] == '\0';
  if (!match) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_X) == 0) continue;
    const std::uintptr_t low = info->dlpi_addr + ph.p_vaddr;
    search->found = Range{low, low + ph.p_memsz};
    return 1;
  }
  return 0;
}

void* Allocate(std::size_t size, void* caller) {
  // malloc(0) may give null, which would be taken for a lack of memory.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  ++g_counts.allocations;
  // Usable rather than requested size, since Free can ask for the same figure again without
  // storing it. A request of 20 bytes may add 24 here but adds 20 to ownBytes.
  g_counts.liveBytes += static_cast<long>(malloc_usable_size(p));
  if (g_counts.liveBytes > g_counts.peakBytes) g_counts.peakBytes = g_counts.liveBytes;
  if (g_own.Holds(reinterpret_cast<std::uintptr_t>(caller))) {
    ++g_counts.ownAllocations;
    g_counts.ownBytes += static_cast<long>(size);
  }
  return p;
}

void Free(void* p) noexcept {
  if (p == nullptr) return;
  g_counts.liveBytes -= static_cast<long>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void WatchModule(Module module) {
  Search search{module == Module::Library ? "QORKSRXHighlightServices" : nullptr, {}};
  dl_iterate_phdr(FindCode, &search);
  // Without a match the range is empty and nothing counts as own.
  g_own = search.found;
}

HeapCounts ReadHeapCounts() { return g_counts; }

void ResetHeapPeak() { g_counts.peakBytes = g_counts.liveBytes; }

}  // namespace qorbench

// Replacements of the global allocation functions. Noinline keeps the return
// address that of the code that asked.
__attribute__((noinline)) void* operator new(std::size_t size) {
  return qorbench::Allocate(size, __builtin_return_address(0));
}
__attribute__((noinline)) void* operator new[](std::size_t size) {
  return qorbench::Allocate(size, __builtin_return_address(0));
}
__attribute__((noinline)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // Allocate reports failure by throwing, while this form must return null; an exception leaving a
  // noexcept function would end the program.
  try {
    return qorbench::Allocate(size, __builtin_return_address(0));
  } catch (...) {
    return nullptr;
  }
}
__attribute__((noinline)) void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return qorbench::Allocate(size, __builtin_return_address(0));
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { qorbench::Free(p); }
void operator delete[](void* p) noexcept { qorbench::Free(p); }
void operator delete(void* p, std::size_t) noexcept { qorbench::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { qorbench::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { qorbench::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { qorbench::Free(p); }
