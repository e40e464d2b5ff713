// The library's public members as the runner calls them: those of the
// library qorksrx-sim was linked with, or those of another build of it
// loaded at run time (Baseline.h).
#pragma once

#include "QORKSRXManagerServices.h"

namespace qorksrx {
namespace sim {

struct LibraryMembers {
  HRESULT (*selectionList)(QORListPtrQORBaseUnknown& objects, int mode) = nullptr;
  HRESULT (*selectionObject)(QORBaseUnknown* object, int mode) = nullptr;
  HRESULT (*inKSREditor)(QORBaseUnknown* editor, const QORRawCollPV& paths, int mode) = nullptr;
  HRESULT (*inRFLPEditor)(QORBaseUnknown* editor, const QORRawCollPV& paths) = nullptr;
};

inline LibraryMembers LinkedMembers() {
  LibraryMembers m;
  m.selectionList = &QORKSRXManagerServices::XHighlightSelection;
  m.selectionObject = &QORKSRXManagerServices::XHighlightSelection;
  m.inKSREditor = &QORKSRXManagerServices::XHighlightInKSREditor;
  m.inRFLPEditor = &QORKSRXManagerServices::XHighlightInRFLPEditor;
  return m;
}

}  // namespace sim
}  // namespace qorksrx
