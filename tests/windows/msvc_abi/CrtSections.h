// The markers that bound the compiler's table of dynamic initialisers: the
// linker sorts the sections .CRT$XCA, .CRT$XCU (the compiler's entries) and
// .CRT$XCZ by name, and the start-up code walks from the first marker to the
// second, skipping empty entries. The host's toolchain has them in its CRT
// start-up objects. Included by the one start-up file of each binary.
#pragma once

#include <corecrt_startup.h>

extern "C" {
__attribute__((section(".CRT$XCA"), used)) const _PVFV qorksrx_initialisers_first[1] = {nullptr};
__attribute__((section(".CRT$XCZ"), used)) const _PVFV qorksrx_initialisers_last[1] = {nullptr};
// The universal CRT's walk over such a table (not in mingw's headers).
void __cdecl _initterm(const _PVFV* first, const _PVFV* last);
}

inline void QorksrxRunInitialisers() {
  _initterm(qorksrx_initialisers_first, qorksrx_initialisers_last);
}
