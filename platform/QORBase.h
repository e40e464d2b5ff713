// Fundamental types of the host platform: results, interface identifiers and
// the export macro of the platform's own binaries.
#pragma once

#include <cstdint>

#if defined(_WIN32)
// Take results and GUIDs from the system headers so that a translation unit
// that also includes <windows.h> sees one definition of each.
#include <guiddef.h>
#include <winerror.h>
typedef long HRESULT;
#else
typedef std::int32_t HRESULT;

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_FAIL ((HRESULT)0x80004005)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#endif

// Classes and data of the platform are exported by the binary that implements
// the platform (QOR_PLATFORM_BUILD) and imported by everyone else.
#if defined(_WIN32)
#if defined(QOR_PLATFORM_BUILD)
#define QOR_PLATFORM_API __declspec(dllexport)
#else
#define QOR_PLATFORM_API __declspec(dllimport)
#endif
#else
#define QOR_PLATFORM_API __attribute__((visibility("default")))
#endif

// Interfaces carry no code of their own; on ELF systems their type
// information must still be shared by every binary that uses them.
#if defined(_WIN32)
#define QOR_PLATFORM_INTERFACE
#else
#define QOR_PLATFORM_INTERFACE __attribute__((visibility("default")))
#endif
