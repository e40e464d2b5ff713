# Cross-compiles for 64-bit Windows with Debian's mingw-w64.
#
# The -posix compilers use the POSIX thread model: with the default win32
# model the C++ library has no std::mutex, and GoogleTest needs it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QORKSRX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QORKSRX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QORKSRX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QORKSRX_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QORKSRX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own runtime (libgcc, libstdc++, winpthread) is linked into
# every binary, so that a DLL or a test needs no mingw DLL beside it: the
# host application loads the library DLL and nothing more.
set(QORKSRX_MINGW_STATIC_RUNTIME "-static-libgcc -static-libstdc++ -static")
# Linked by lld when it is there: GNU ld takes seconds for each test program
# (17 s for the largest), lld a fraction of one. mingw's GCC links with the
# GNU linker whatever -fuse-ld says, so a specs file names the linker.
find_program(QORKSRX_MINGW_LLD ld.lld)
if(QORKSRX_MINGW_LLD)
  string(APPEND QORKSRX_MINGW_STATIC_RUNTIME " -specs=${CMAKE_CURRENT_LIST_DIR}/mingw-lld.specs")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${QORKSRX_MINGW_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${QORKSRX_MINGW_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${QORKSRX_MINGW_STATIC_RUNTIME}")

# Test programs run under wine; the wrapper keeps one wine prefix per build
# tree and creates it, quietly, before the first program runs.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
