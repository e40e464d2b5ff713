// The journal's arguments, made from the values of a call, and the audit's
// text helpers, in one place.
#pragma once

#include <string>
#include <vector>

#include "Internals.h"
#include "PathChain.h"

namespace qorsim {

inline Arg IntArg(const char* name, long long value) {
  return MakeArg(name, Arg::Type::Integer, false, value);
}
inline Arg BoolArg(const char* name, bool value) {
  return MakeArg(name, Arg::Type::Boolean, false, value ? 1 : 0);
}
// Text passed as it is; a null pointer is none.
inline Arg TextArg(const char* name, std::string text) {
  return MakeArg(name, Arg::Type::Text, false, 0, std::move(text));
}
inline Arg TextArg(const char* name, const char* text) {
  return text ? TextArg(name, std::string(text)) : MakeArg(name, Arg::Type::Text, true);
}
// An object's name; a null pointer is none.
inline Arg NameArg(const char* name, const std::string& objectName) {
  return MakeArg(name, Arg::Type::Name, false, 0, objectName);
}
inline Arg NameArg(const char* name, const Object* o) {
  return o ? NameArg(name, o->Name()) : MakeArg(name, Arg::Type::Name, true);
}
// The name of the object behind `p` ("<foreign>" for one of no world).
inline Arg NameArg(const char* name, const QORBaseUnknown* p) {
  return p ? NameArg(name, Internals::NameOf(p)) : MakeArg(name, Arg::Type::Name, true);
}
// Whether an out parameter held something when passed: a pointer ("null"
// when not) and a value ("empty" when not).
inline Arg PointerArg(const char* name, const void* p) {
  return MakeArg(name, Arg::Type::Pointer, p == nullptr);
}
inline Arg FilledArg(const char* name, bool filled) {
  return MakeArg(name, Arg::Type::Filled, !filled);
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

// A path element by its objects' names (null entries as "<null>").
inline Arg PathArg(const char* name, const QORPathElement* p) {
  if (p == nullptr) return MakeArg(name, Arg::Type::Path, true);
  return MakeArg(name, Arg::Type::Path, false, 0, JoinNames(qorsim::NamesOf(*p)));
}
inline Arg ChainArg(const char* name, const PathChain& chain) {
  return MakeArg(name, Arg::Type::Chain, false, 0, ChainNames(chain));
}
// A path element by its identity.
inline Arg PathIdArg(const char* name, const QORPathElement* p) {
  return MakeArg(name, Arg::Type::PathId, p == nullptr, qorsim::PathIdOf(p));
}
inline Arg ListIdArg(const char* name, const void* collection) {
  return MakeArg(name, Arg::Type::ListId, false, Internals::ListIdOf(collection));
}
inline Arg ValueIdArg(const char* name, const void* value) {
  return MakeArg(name, Arg::Type::ValueId, false, Internals::ValueIdOf(value));
}

// The name of the object behind `p`, "<null>" for a null pointer.
inline std::string NameOrNull(const QORBaseUnknown* p) {
  return p ? Internals::NameOf(p) : "<null>";
}

// A path element as "[a/b/c]" (null entries as "<null>"), "<null>" for none.
inline std::string PathText(const QORPathElement* p) { return PathArg("", p).Value(); }

// The detail of an operation that appends to a typed list.
template <class List>
ArgList ListArgs(const List& list) {
  return {ListIdArg("list", &QORPlatformAccess::Raw(list)), IntArg("size", list.Size())};
}

}  // namespace qorsim
