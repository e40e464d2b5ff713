#include "Baseline.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "QORObjectModeler.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// The sanitizers' runtime refuses RTLD_DEEPBIND (see OpenLibrary below).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QORKSRX_SIM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QORKSRX_SIM_SANITIZED 1
#endif
#endif

namespace qorksrx {
namespace sim {
namespace {

constexpr char kMarker[] = "BREVALON_OXL2_INTERNAL_QORKSRXHighlightServices";
// The members under the names of the Itanium C++ ABI, which GCC and clang
// give them on Linux and mingw-w64 in a DLL's export table; a build for the
// host compiler's ABI exports them under Microsoft's decoration instead.
constexpr char kSelectionList[] =
    "_ZN22QORKSRXManagerServices19XHighlightSelectionER24QORListPtrQORBaseUnknowni";
constexpr char kSelectionObject[] =
    "_ZN22QORKSRXManagerServices19XHighlightSelectionEP14QORBaseUnknowni";
constexpr char kInKSREditor[] =
    "_ZN22QORKSRXManagerServices21XHighlightInKSREditorEP14QORBaseUnknownRK12QORRawCollPVi";
constexpr char kInRFLPEditor[] =
    "_ZN22QORKSRXManagerServices22XHighlightInRFLPEditorEP14QORBaseUnknownRK12QORRawCollPV";

#if defined(_WIN32)

std::string SystemMessage(DWORD error) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = n != 0 && text != nullptr ? std::string(text, n) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) {
    out.pop_back();
  }
  return "error " + std::to_string(error) + (out.empty() ? "" : ": " + out);
}

void* OpenLibrary(const std::string& file, std::string& reason) {
  // A relative name would be looked for along the DLL search path.
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(std::filesystem::u8path(file), ec);
  if (ec) {
    reason = ec.message();
    return nullptr;
  }
  HMODULE module = LoadLibraryW(path.wstring().c_str());
  if (module == nullptr) reason = "cannot load it (" + SystemMessage(GetLastError()) + ")";
  return reinterpret_cast<void*>(module);
}

void CloseLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

void* Symbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

// A DLL names the module of each import: the build's platform calls reach
// the simulated host that qorksrx-sim runs only if it imports that module.
bool SameHost(void* handle) {
  HMODULE host = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&QORSysDynamicCast)), &host)) {
    return false;
  }
  const auto* base = static_cast<const unsigned char*>(handle);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return false;
  for (const auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       d->Name != 0; ++d) {
    if (GetModuleHandleA(reinterpret_cast<const char*>(base + d->Name)) == host) return true;
  }
  return false;
}

#else

void* OpenLibrary(const std::string& file, std::string& reason) {
  // Its own symbols first, so that a build exporting more than its members
  // still calls its own code and not the linked library's under the same
  // names; the sanitizers' runtime refuses that flag, and there the
  // builds' export lists (the members and the marker, never called from
  // inside) keep them apart.
#if defined(QORKSRX_SIM_SANITIZED)
  const int flags = RTLD_NOW | RTLD_LOCAL;
#else
  const int flags = RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#endif
  // A name without a slash would be looked for along the library path.
  const std::string path = file.find('/') == std::string::npos ? "./" + file : file;
  void* handle = dlopen(path.c_str(), flags);
  if (handle == nullptr) {
    const char* why = dlerror();
    reason = "cannot load it (" + std::string(why != nullptr ? why : "unknown error") + ")";
  }
  return handle;
}

void CloseLibrary(void* handle) { dlclose(handle); }

void* Symbol(void* handle, const char* name) { return dlsym(handle, name); }

// The library takes its platform from the program that loads it: a build
// that brings a host of its own among its dependencies would call that one.
bool SameHost(void* handle) {
  void* own = dlsym(handle, "_Z17QORSysDynamicCastPK12QORMetaClassPK14QORBaseUnknownPKc");
  return own == nullptr || own == reinterpret_cast<void*>(&QORSysDynamicCast);
}

#endif

template <class Function>
void Take(void* handle, const char* name, Function& to, bool& all) {
  void* address = Symbol(handle, name);
  all = all && address != nullptr;
  to = reinterpret_cast<Function>(address);
}

}  // namespace

std::unique_ptr<BaselineLibrary> BaselineLibrary::Load(const std::string& file,
                                                       std::string& reason) {
  void* handle = OpenLibrary(file, reason);
  if (handle == nullptr) return nullptr;
  std::unique_ptr<BaselineLibrary> lib(new BaselineLibrary(handle));
  if (Symbol(handle, kMarker) == nullptr) {
    reason = std::string("not a build of QORKSRXHighlightServices (no ") + kMarker + ")";
    return nullptr;
  }
  bool all = true;
  Take(handle, kSelectionList, lib->m_members.selectionList, all);
  Take(handle, kSelectionObject, lib->m_members.selectionObject, all);
  Take(handle, kInKSREditor, lib->m_members.inKSREditor, all);
  Take(handle, kInRFLPEditor, lib->m_members.inRFLPEditor, all);
  if (!all) {
    reason =
        "a build of QORKSRXHighlightServices for another ABI (its members are not exported under "
        "this compiler's names)";
    return nullptr;
  }
  if (!SameHost(handle)) {
    reason = "this build does not call the simulated host that qorksrx-sim runs (QORSimHost)";
    return nullptr;
  }
  return lib;
}

BaselineLibrary::~BaselineLibrary() { CloseLibrary(m_handle); }

}  // namespace sim
}  // namespace qorksrx
