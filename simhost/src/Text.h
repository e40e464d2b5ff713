// The journal's and the audit's text helpers, in one place.
#pragma once

#include <string>
#include <vector>

#include "Internals.h"
#include "PathChain.h"

namespace qorsim {

// "name=value" pieces of a journal entry.
inline std::string Kv(const char* name, const std::string& value) {
  return std::string(name) + "=" + value;
}
inline std::string Kv(const char* name, long long value) { return Kv(name, std::to_string(value)); }
std::string HrText(HRESULT hr);

// Whether an out parameter was empty when passed.
inline std::string OutText(const void* p) { return p ? "set" : "null"; }

// The name of the object behind `p`, "<null>" for a null pointer.
inline std::string NameOrNull(const QORBaseUnknown* p) {
  return p ? Internals::NameOf(p) : "<null>";
}

// Names joined by "/", top first.
inline std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += '/';
    out += n;
  }
  return out;
}

// A chain of objects as "a/b/c" (unknown pointers as "<foreign>").
inline std::string ChainNames(const PathChain& chain) {
  std::string out;
  for (QORBaseUnknown* e : chain) {
    if (!out.empty()) out += '/';
    out += Internals::NameOf(e);
  }
  return out;
}

// A path element as "[a/b/c]" (null entries as "<null>"), "<null>" for none.
inline std::string PathText(const QORPathElement* p) {
  if (p == nullptr) return "<null>";
  return "[" + JoinNames(NamesOf(*p)) + "]";
}

// The detail of an operation that appends to a typed list.
template <class List>
std::string ListText(const List& list) {
  return Kv("list", Internals::ListIdText(&QORPlatformAccess::Raw(list))) + ", " +
         Kv("size", list.Size());
}

}  // namespace qorsim
