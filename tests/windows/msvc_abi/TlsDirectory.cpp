// The TLS directory of a binary with thread_local data (the simulated host's
// current world; the epoch of thread-safe statics in every program): the
// loader reads it through _tls_used to give each thread its copy of the
// .tls sections and to set _tls_index, which the compiler's code reads. The
// host's toolchain links it from its CRT (tlssup.obj). The linker sorts
// .tls, .tls$ (the compiler's data) and .tls$ZZZ by name.
#include <windows.h>

extern "C" {
ULONG _tls_index = 0;
__attribute__((section(".tls"))) char _tls_start = 0;
__attribute__((section(".tls$ZZZ"))) char _tls_end = 0;
// No TLS callbacks: an empty, terminated list.
__attribute__((section(".CRT$XLA"), used)) const PIMAGE_TLS_CALLBACK qorksrx_tls_callbacks_first =
    nullptr;
__attribute__((section(".CRT$XLZ"), used)) const PIMAGE_TLS_CALLBACK qorksrx_tls_callbacks_last =
    nullptr;

__attribute__((used)) extern const IMAGE_TLS_DIRECTORY64 _tls_used = {
    reinterpret_cast<ULONGLONG>(&_tls_start),
    reinterpret_cast<ULONGLONG>(&_tls_end),
    reinterpret_cast<ULONGLONG>(&_tls_index),
    reinterpret_cast<ULONGLONG>(&qorksrx_tls_callbacks_first + 1),
    0,
    0};
}
