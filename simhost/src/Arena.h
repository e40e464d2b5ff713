// Storage that lives as long as its owner: blocks handed out one after the
// other from chunks, none given back alone, all freed at once. A world's
// facets and its objects' facet lists live until the world goes, and a large
// world has 10^6 of each: from an arena each costs its size, not the
// allocator's header and rounding besides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace qorsim {

class World;

class Arena {
 public:
  // Chunks start at `first` bytes and double up to `largest`; a block of more
  // than a quarter of the chunk being cut takes a chunk of its own, so that
  // the rest of that chunk is not left unused.
  explicit Arena(std::size_t first = 4096, std::size_t largest = std::size_t{1} << 20)
      : m_chunkSize(first), m_largest(largest < first ? first : largest) {}
  ~Arena() {
    for (void* chunk : m_chunks) ::operator delete(chunk);
  }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // `size` bytes aligned to `align` (a power of two, at most that of
  // std::max_align_t), valid until the arena goes.
  void* Allocate(std::size_t size, std::size_t align) {
    if (size == 0) size = 1;
    std::uintptr_t at = Aligned(m_next, align);
    if (m_next == nullptr || size > static_cast<std::size_t>(m_end - m_next) ||
        at - reinterpret_cast<std::uintptr_t>(m_next) >
            static_cast<std::size_t>(m_end - m_next) - size) {
      if (size > m_chunkSize / 4) return Chunk(size);
      char* chunk = static_cast<char*>(Chunk(m_chunkSize));
      m_next = chunk;
      m_end = chunk + m_chunkSize;
      if (m_chunkSize < m_largest)
        m_chunkSize = m_chunkSize * 2 > m_largest ? m_largest : m_chunkSize * 2;
      at = Aligned(m_next, align);
    }
    m_next = reinterpret_cast<char*>(at + size);
    return reinterpret_cast<void*>(at);
  }
  std::size_t Chunks() const { return m_chunks.size(); }
  std::size_t BytesHeld() const { return m_held; }

 private:
  static std::uintptr_t Aligned(const char* p, std::size_t align) {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    return (at + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
  }
  // A new chunk (from ::operator new: aligned for any type), kept for the end.
  void* Chunk(std::size_t size) {
    m_chunks.reserve(m_chunks.size() + 1);
    void* chunk = ::operator new(size);
    m_chunks.push_back(chunk);
    m_held += size;
    return chunk;
  }

  std::vector<void*> m_chunks;
  char* m_next = nullptr;  // the current chunk's free part
  char* m_end = nullptr;
  std::size_t m_chunkSize;
  std::size_t m_largest;
  std::size_t m_held = 0;
};

// The arena of a world (made with it, freed after its objects).
Arena& ArenaOf(World& world);

// While one lives, the facets being made (FacetBase's operator new) come from
// that arena; they are freed with it, never alone.
class FacetArena {
 public:
  explicit FacetArena(Arena& arena);
  ~FacetArena();
  FacetArena(const FacetArena&) = delete;
  FacetArena& operator=(const FacetArena&) = delete;

 private:
  Arena* m_previous;
};

}  // namespace qorsim
