// Another build of the library, loaded from a file at run time, whose
// members the runner can call in place of the linked library's.
#pragma once

#include <memory>
#include <string>

#include "Members.h"

namespace qorksrx {
namespace sim {

class BaselineLibrary {
 public:
  // The build in `file`, with its members; null, with the reason in
  // `reason`, when the file does not load, is no build of this library (no
  // module marker), is one for another ABI (the marker without the
  // members under this compiler's names) or binds its platform calls to
  // another host than the simulated host qorksrx-sim runs.
  static std::unique_ptr<BaselineLibrary> Load(const std::string& file, std::string& reason);
  ~BaselineLibrary();
  BaselineLibrary(const BaselineLibrary&) = delete;
  BaselineLibrary& operator=(const BaselineLibrary&) = delete;

  const LibraryMembers& Members() const { return m_members; }

 private:
  explicit BaselineLibrary(void* handle) : m_handle(handle) {}
  void* m_handle;
  LibraryMembers m_members;
};

}  // namespace sim
}  // namespace qorksrx
