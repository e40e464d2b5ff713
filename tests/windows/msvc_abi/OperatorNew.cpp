// The global operator new and delete for a binary built without Microsoft's
// runtime: the host's toolchain takes them from its C++ runtime
// (vcruntime/msvcp). Both sit on the universal CRT's heap, which every
// module of the process shares, as a DLL built with /MD would.
#include <cstdlib>
#include <new>

// A failed allocation ends the process: throwing std::bad_alloc needs the
// compiled part of a C++ standard library, which this build does not have.
void* operator new(std::size_t size) {
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  std::abort();
}

void operator delete(void* p) noexcept { std::free(p); }
