// Loads QORKSRXHighlightServices.dll by name, as the host does with a
// module: the marker must be found under its plain name and answer 1 on
// every call, and the DLL must unload cleanly, twice over.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

namespace {

constexpr wchar_t kLibrary[] = L"QORKSRXHighlightServices.dll";
// The host DLL that the library imports: the simulated host, in both
// Windows builds.
constexpr wchar_t kHost[] = L"QORSimHost.dll";
constexpr char kMarker[] = "BREVALON_OXL2_INTERNAL_QORKSRXHighlightServices";
using Marker = int (*)();

int failures = 0;

void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

// One load, use and unload of the library; `round` only labels the output.
void LoadUseUnload(int round) {
  std::printf("round %d\n", round);
  Check(GetModuleHandleW(kLibrary) == nullptr, "the library is not loaded before LoadLibraryW");

  HMODULE library = LoadLibraryW(kLibrary);
  if (library == nullptr) {
    std::printf("LoadLibraryW failed, error %lu\n", GetLastError());
    Check(false, "LoadLibraryW loads the library by name");
    return;
  }
  Check(true, "LoadLibraryW loads the library by name");
  // The library imports its platform from the host's DLL.
  Check(GetModuleHandleW(kHost) != nullptr, "loading the library loads the host DLL it imports");

  auto marker = reinterpret_cast<Marker>(reinterpret_cast<void*>(GetProcAddress(library, kMarker)));
  Check(marker != nullptr, "GetProcAddress finds the marker by its plain name");
  if (marker != nullptr) {
    bool allOne = true;
    for (int call = 0; call < 5; ++call) allOne = allOne && marker() == 1;
    Check(allOne, "the marker returns 1 on each of 5 calls");
  }
  // Only the plain name is offered: no decorated or underscored variant.
  Check(GetProcAddress(library, "_BREVALON_OXL2_INTERNAL_QORKSRXHighlightServices") == nullptr,
        "no decorated variant of the marker is exported");

  Check(FreeLibrary(library) != 0, "FreeLibrary succeeds");
  Check(GetModuleHandleW(kLibrary) == nullptr, "the library is unloaded after FreeLibrary");
  Check(GetModuleHandleW(kHost) == nullptr, "the host DLL is unloaded with it");
}

}  // namespace

int main() {
  LoadUseUnload(1);
  // A second load after the unload behaves like the first.
  LoadUseUnload(2);
  std::printf("%s\n", failures == 0 ? "loader test passed" : "loader test FAILED");
  return failures == 0 ? 0 : 1;
}
