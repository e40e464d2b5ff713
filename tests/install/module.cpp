// A module of the host that calls the installed library: built against the
// library alone (no simulated host in the install), at the compiler's default
// C++ standard. It is loaded by the host, so nothing here runs in the test.
#include "QORKSRXManagerServices.h"

#if defined(_WIN32)
#define QORKSRX_CONSUMER_EXPORT __declspec(dllexport)
#else
#define QORKSRX_CONSUMER_EXPORT __attribute__((visibility("default")))
#endif

extern "C" QORKSRX_CONSUMER_EXPORT HRESULT ConsumerHighlightPicked(QORBaseUnknown* picked) {
  return QORKSRXManagerServices::XHighlightSelection(picked, XHighlightOnly);
}
