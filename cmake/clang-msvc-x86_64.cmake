# Cross-compiles the library for 64-bit Windows with the host compiler's C++
# ABI (Microsoft's name decoration, class layout, dllexport rules and
# exception handling): clang for x86_64-pc-windows-msvc, linked by lld-link.
#
# Microsoft's own headers and runtime are not on this machine. The C++
# library headers are mingw's libstdc++ (header-only parts only: nothing of
# its compiled part is linked), the C and Windows headers mingw's, and the
# system import libraries mingw's (kernel32, the universal CRT). What
# Microsoft's runtime would add is replaced by the stand-ins in
# tests/windows/msvc_abi (see cmake/MsvcAbi.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_LINKER lld-link)
set(CMAKE_AR llvm-ar)
set(CMAKE_RANLIB llvm-ranlib)
set(CMAKE_NM llvm-nm)
set(CMAKE_OBJDUMP llvm-objdump)
set(CMAKE_MT llvm-mt)
set(CMAKE_RC_COMPILER llvm-rc)
# No Microsoft CRT to link a probe program against: CMake's compiler checks
# build a static library instead.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(QORKSRX_MINGW_ROOT /usr/x86_64-w64-mingw32)
set(QORKSRX_MINGW_CXX_INCLUDE /usr/lib/gcc/x86_64-w64-mingw32/12-win32/include/c++)
set(CMAKE_FIND_ROOT_PATH ${QORKSRX_MINGW_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's version as Microsoft's would report it; exceptions on, as
# the host builds with them.
# __GCC_ATOMIC_TEST_AND_SET_TRUEVAL: libstdc++'s <atomic> needs it, and clang
# defines it for GNU targets only.
# -Wno-#warnings: libstdc++ warns that it is not in a strict ANSI mode.
set(CMAKE_CXX_FLAGS_INIT
  "-fms-compatibility-version=19.29 -fexceptions -fcxx-exceptions -nostdinc++ \
-isystem ${QORKSRX_MINGW_CXX_INCLUDE} \
-isystem ${QORKSRX_MINGW_CXX_INCLUDE}/x86_64-w64-mingw32 \
-isystem ${QORKSRX_MINGW_CXX_INCLUDE}/backward \
-isystem ${QORKSRX_MINGW_ROOT}/include \
-D__GCC_ATOMIC_TEST_AND_SET_TRUEVAL=1 -Wno-#warnings")

# Nothing is linked implicitly: every binary names its system import
# libraries and stand-ins (cmake/MsvcAbi.cmake). Each DLL sets its entry.
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "No implicit libraries" FORCE)
# The compile flags reach the link line too, where -nostdinc++ means nothing.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Xlinker /nodefaultlib -Wno-unused-command-line-argument")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Xlinker /nodefaultlib -Wno-unused-command-line-argument")

# Test programs run under wine, as in the mingw build.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
