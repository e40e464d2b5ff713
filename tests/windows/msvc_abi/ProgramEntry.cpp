// The start-up of the test programs, which the host's toolchain takes from
// its CRT (mainCRTStartup): the universal CRT reads the arguments and the
// environment, the program's dynamic initialisers run, then main, then exit,
// which runs what atexit registered (the destructors of static objects).
#include <cstdlib>

#include "CrtSections.h"

int main(int argc, char** argv);

extern "C" {
// The universal CRT's start-up services (not in mingw's headers); 1 asks for
// the arguments as given, without wildcard expansion.
int __cdecl _configure_narrow_argv(int mode);
int __cdecl _initialize_narrow_environment(void);

// A program's atexit registers with the process's table, which exit runs.
int __cdecl atexit(_PVFV function) { return _crt_atexit(function); }

int mainCRTStartup() {
  if (_configure_narrow_argv(1) != 0 || _initialize_narrow_environment() != 0) std::abort();
  QorksrxRunInitialisers();
  std::exit(main(*__p___argc(), *__p___argv()));
}
}
