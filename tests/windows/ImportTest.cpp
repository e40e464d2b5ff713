// Uses the library through its import library, as a module linked against
// it does: the Windows loader resolves the marker and the members at
// start-up. The calls chosen are answered by the argument checks alone,
// before the host is touched, so no world is needed.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

#include "QORKSRXManagerServices.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

}  // namespace

int main() {
  Check(GetModuleHandleW(L"QORKSRXHighlightServices.dll") != nullptr,
        "the library DLL is loaded at start-up");
  Check(GetModuleHandleW(L"QORSimHost.dll") != nullptr,
        "the host DLL that the library imports, the simulated host, is loaded with it");

  bool allOne = true;
  for (int call = 0; call < 3; ++call) {
    allOne = allOne && BREVALON_OXL2_INTERNAL_QORKSRXHighlightServices() == 1;
  }
  Check(allOne, "the marker returns 1 on each of 3 calls through the import library");

  QORBaseUnknown* const noObject = nullptr;
  bool rejected = true;
  for (int mode = 1; mode <= 3; ++mode) {
    rejected =
        rejected && QORKSRXManagerServices::XHighlightSelection(noObject, mode) == E_INVALIDARG;
  }
  Check(rejected, "XHighlightSelection(nullptr, mode) returns E_INVALIDARG in modes 1 to 3");

  std::printf("%s\n", failures == 0 ? "import test passed" : "import test FAILED");
  return failures == 0 ? 0 : 1;
}
