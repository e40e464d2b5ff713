// Highlighting of PLM objects across the editors of the application.
//
// Given the objects of a selection, or lists of PLM identifier paths, the
// services find the same PLM entities in the application's editors and put
// visualization paths to them into each editor's selection set or highlight
// set. Every member is static and returns an HRESULT.
#pragma once

#include "QORCollections.h"
#include "QORObjectModeler.h"

#if defined(_WIN32)
#if defined(QORKSRXHighlightServices_EXPORTS)
#define QORKSRX_API __declspec(dllexport)
#else
#define QORKSRX_API __declspec(dllimport)
#endif
#else
#define QORKSRX_API __attribute__((visibility("default")))
#endif

class QORFrmEditor;

namespace qorksrx {
// The library's own code that calls the private members.
struct PrivateMembers;
}  // namespace qorksrx

// A PLM identifier path: a QORRawCollPV of heap QORPLMID copies, from the
// root (element 1) to the leaf (the last element).
typedef QORRawCollPV PLMIDPath;
// A list of PLMIDPath pointers.
typedef QORRawCollPV PLMIDPathList;

// The mode argument. Every value other than 2 and 3 behaves as 1.
enum XHighlightMode : int {
  // Select in the editor's current selection set, notifying every addition.
  XHighlightSelect = 1,
  // Highlight in the editor's highlight set, current editor only.
  XHighlightOnly = 2,
  // Select the picked instances themselves, with one notification at the end.
  XHighlightSelectInstances = 3,
};

class QORKSRX_API QORKSRXManagerServices {
 public:
  // No object of the class is ever made, copied or assigned; deleting these
  // also keeps a compiler from exporting them with the class.
  QORKSRXManagerServices() = delete;
  QORKSRXManagerServices(const QORKSRXManagerServices&) = delete;
  QORKSRXManagerServices& operator=(const QORKSRXManagerServices&) = delete;
  QORKSRXManagerServices& operator=(QORKSRXManagerServices&&) = delete;

  // Highlights the picked objects in every editor of the current layout, or
  // in the current editor alone in mode 2. The list is only read.
  static HRESULT XHighlightSelection(QORListPtrQORBaseUnknown& objects, int mode);
  // The same for one picked object; E_INVALIDARG when it is null.
  static HRESULT XHighlightSelection(QORBaseUnknown* object, int mode);
  // Highlights the leaves of `paths` in one editor, which must be a
  // QORFrmEditor. The list is only read.
  static HRESULT XHighlightInKSREditor(QORBaseUnknown* editor, const QORRawCollPV& paths, int mode);
  // Selects in one editor those leaves of `paths` that are loaded in the
  // session. The list is only read.
  static HRESULT XHighlightInRFLPEditor(QORBaseUnknown* editor, const QORRawCollPV& paths);

 private:
  // The library's own way to the private members (its tests use it too).
  friend struct qorksrx::PrivateMembers;

  static HRESULT FindRFLPUINode(QORFrmEditor* editor, QORBaseUnknown_var entity,
                                QORBaseUnknown_var& foundNode);
  static HRESULT HighlightRFLPEntity(QORFrmEditor* editor, QORBaseUnknown_var entity,
                                     QORBaseUnknown_var node, int mode);
};

// Marker of this module: returns 1.
extern "C" QORKSRX_API int BREVALON_OXL2_INTERNAL_QORKSRXHighlightServices();
