// std::exception's out-of-line members, for the stand-in host and the test
// programs (the platform's error derives from it; the library throws
// nothing): mingw's are compiled into libstdc++, the host's toolchain has its
// own std::exception in its C++ runtime.
#include <exception>

std::exception::~exception() noexcept {}
const char* std::exception::what() const noexcept { return "std::exception"; }
