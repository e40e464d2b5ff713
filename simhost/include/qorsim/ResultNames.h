// The names of the results that the platform, the library and the simulated
// host give, for everything that prints a result or reads one by name: the
// tests, the examples and the scenario runner share this one table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "QORBase.h"

namespace qorsim {

struct ResultNameEntry {
  const char* name;
  std::uint32_t value;
};

// clang-format off
inline constexpr ResultNameEntry kResultNames[] = {
    {"S_OK",          0x00000000u},
    {"S_FALSE",       0x00000001u},
    {"E_NOTIMPL",     0x80004001u},
    {"E_NOINTERFACE", 0x80004002u},
    {"E_POINTER",     0x80004003u},
    {"E_FAIL",        0x80004005u},
    {"E_UNEXPECTED",  0x8000FFFFu},
    {"E_INVALIDARG",  0x80070057u},
    {"E_OUTOFMEMORY", 0x8007000Eu},
};
// clang-format on

// The result's name, or "0x%08X" when it has none.
inline std::string ResultName(HRESULT hr) {
  for (const ResultNameEntry& r : kResultNames) {
    if (r.value == static_cast<std::uint32_t>(hr)) return r.name;
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// The value named `name` in the table; false when it names none.
inline bool ResultNamed(const std::string& name, HRESULT& hr) {
  for (const ResultNameEntry& r : kResultNames) {
    if (name == r.name) {
      hr = static_cast<HRESULT>(r.value);
      return true;
    }
  }
  return false;
}

}  // namespace qorsim
