// Module entry and marker export. The module has no start-up or shutdown work
// of its own.
#include "QORKSRXManagerServices.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  // Nothing here needs to know about threads.
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
  return TRUE;
}
#endif

extern "C" int BREVALON_OXL2_INTERNAL_QORKSRXHighlightServices() { return 1; }
