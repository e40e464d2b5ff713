// A library with the module's members that would call another host than
// the simulated host qorksrx-sim runs: on Linux it defines a platform
// service itself, as a build carrying a host of its own would; as a DLL it
// imports no host at all. compare must refuse it before anything runs.
#include "QORKSRXManagerServices.h"

HRESULT QORKSRXManagerServices::XHighlightSelection(QORListPtrQORBaseUnknown&, int) {
  return E_NOTIMPL;
}
HRESULT QORKSRXManagerServices::XHighlightSelection(QORBaseUnknown*, int) { return E_NOTIMPL; }
HRESULT QORKSRXManagerServices::XHighlightInKSREditor(QORBaseUnknown*, const QORRawCollPV&, int) {
  return E_NOTIMPL;
}
HRESULT QORKSRXManagerServices::XHighlightInRFLPEditor(QORBaseUnknown*, const QORRawCollPV&) {
  return E_NOTIMPL;
}

extern "C" QORKSRX_API int BREVALON_OXL2_INTERNAL_QORKSRXHighlightServices() { return 1; }

#if !defined(_WIN32)
QORBaseUnknown* QORSysDynamicCast(const QORMetaClass*, const QORBaseUnknown*, const char*) {
  return nullptr;
}
#endif
