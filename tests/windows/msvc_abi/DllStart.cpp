// The start-up of the simulated host's DLL, which the host's toolchain takes
// from its CRT (_DllMainCRTStartup): on load the DLL's dynamic initialisers
// run; atexit registers with the DLL's own table, run when the DLL unloads
// (the destructors of its static objects), as a DLL's CRT does.
#include <windows.h>

#include "CrtSections.h"

namespace {
_onexit_table_t g_atExit;
}  // namespace

extern "C" {
int __cdecl atexit(_PVFV function) {
  return _register_onexit_function(&g_atExit, reinterpret_cast<_onexit_t>(function));
}

BOOL WINAPI QorksrxDllStart(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (_initialize_onexit_table(&g_atExit) != 0) return FALSE;
    QorksrxRunInitialisers();
  } else if (reason == DLL_PROCESS_DETACH) {
    _execute_onexit_table(&g_atExit);
  }
  return TRUE;
}
}
