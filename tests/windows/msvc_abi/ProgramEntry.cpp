// The start-up of the test programs: the host's toolchain links the CRT's
// mainCRTStartup, which also sets up arguments and static constructors; these
// programs need none of that, only main and a flushed exit.
#include <cstdlib>

int main();

extern "C" int mainCRTStartup() { std::exit(main()); }
