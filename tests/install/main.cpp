// Uses the installed library through its public header: the marker, and a
// member whose argument check answers without calling the host.
#include <cstdio>

#include "QORKSRXManagerServices.h"

int main() {
  const int marker = BREVALON_OXL2_INTERNAL_QORKSRXHighlightServices();
  if (marker != 1) {
    std::printf("marker returned %d, expected 1\n", marker);
    return 1;
  }
  const HRESULT hr =
      QORKSRXManagerServices::XHighlightSelection(static_cast<QORBaseUnknown*>(nullptr), 1);
  if (hr != E_INVALIDARG) {
    std::printf("XHighlightSelection(nullptr, 1) returned 0x%08lx, expected E_INVALIDARG\n",
                static_cast<unsigned long>(hr));
    return 1;
  }
  std::printf("installed package: marker 1, null object rejected\n");
  return 0;
}
