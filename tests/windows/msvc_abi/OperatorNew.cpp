// The global operator new and delete for a binary built without Microsoft's
// runtime: the host's toolchain takes them from its C++ runtime
// (vcruntime/msvcp). All sit on the universal CRT's heap, which every
// module of the process shares, as a DLL built with /MD would.
#include <cstdlib>
#include <new>

// A failed allocation ends the process: throwing std::bad_alloc needs the
// compiled part of a C++ standard library, which the library's own DLL does
// not link (the simulated host raises it itself where a test asks).
void* operator new(std::size_t size) {
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  std::abort();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
