// The guard of a function's static object under the host compiler's ABI
// (thread-safe statics): the compiled code compares the guard with the
// thread's epoch and calls these around the object's construction. The
// host's toolchain links them from its CRT; this follows the same protocol
// with a lock and a condition of the system.
//
// A guard is 0 before construction, -1 during it, and afterwards the value
// of the epoch once it was done.
#include <windows.h>

#include <climits>

namespace {
SRWLOCK g_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_done = CONDITION_VARIABLE_INIT;
int g_epoch = INT_MIN;
constexpr int kBeingConstructed = -1;
}  // namespace

extern "C" {
thread_local int _Init_thread_epoch = INT_MIN;

// Returns with *guard at -1 when the caller is to construct, or with the
// thread's epoch brought up to date when another thread has constructed.
void __cdecl _Init_thread_header(int* guard) {
  AcquireSRWLockExclusive(&g_lock);
  if (*guard == 0) {
    *guard = kBeingConstructed;
  } else {
    while (*guard == kBeingConstructed) {
      SleepConditionVariableSRW(&g_done, &g_lock, INFINITE, 0);
      if (*guard == 0) {  // the constructing thread raised: this one tries
        *guard = kBeingConstructed;
        ReleaseSRWLockExclusive(&g_lock);
        return;
      }
    }
    _Init_thread_epoch = g_epoch;
  }
  ReleaseSRWLockExclusive(&g_lock);
}

void __cdecl _Init_thread_footer(int* guard) {
  AcquireSRWLockExclusive(&g_lock);
  ++g_epoch;
  *guard = g_epoch;
  _Init_thread_epoch = g_epoch;
  ReleaseSRWLockExclusive(&g_lock);
  WakeAllConditionVariable(&g_done);
}

// The construction raised: the next caller constructs again.
void __cdecl _Init_thread_abort(int* guard) {
  AcquireSRWLockExclusive(&g_lock);
  *guard = 0;
  ReleaseSRWLockExclusive(&g_lock);
  WakeAllConditionVariable(&g_done);
}
}
