// Highlighting of PLM objects across the editors of the application.
//
// Given the objects of a selection, or lists of PLM identifier paths, the
// services find the same PLM entities in the application's editors and put
// visualization paths to them into each editor's selection set or highlight
// set. Every member is static and returns an HRESULT: the last result it
// retained, a host call's answer passed on unchanged unless said otherwise.
//
// For every member: each argument is borrowed and only read; no reference
// to a pointer passed is given back, and nothing is kept once the call
// returns. No exception is caught: a host exception reaches the caller with
// everything the library held given back. docs/using-the-library.md is the
// callers' guide.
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

// A PLM identifier path: a QORRawCollPV of heap QORPLMID copies, from the
// root (element 1) to the leaf (the last element). The members read only
// the leaf; a null or empty path, or a null leaf, is skipped.
typedef QORRawCollPV PLMIDPath;
// A list of PLMIDPath pointers. Whoever makes one frees it, its paths and
// their identifiers; the members never change or free a caller's list.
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
  // in the current editor alone in mode 2. The list and its objects are
  // only read. Returns the last served editor's result; when no editor was
  // served, that of turning the objects into identifiers (a success
  // included), E_FAIL for an empty list.
  static HRESULT XHighlightSelection(QORListPtrQORBaseUnknown& objects, int mode);
  // The same for one picked object, as a list of one; E_INVALIDARG, with
  // nothing asked of the host, when it is null.
  static HRESULT XHighlightSelection(QORBaseUnknown* object, int mode);
  // Highlights the leaves of `paths` in one editor, which must be a
  // QORFrmEditor; the list, its paths and identifiers are only read.
  // E_FAIL for a null editor, an empty list, no target set or nothing
  // found, and also when every path led to an instance or a reference,
  // although their paths were published. An editor that highlights content
  // itself gives the result.
  static HRESULT XHighlightInKSREditor(QORBaseUnknown* editor, const QORRawCollPV& paths, int mode);
  // Empties one editor's selection set and selects there those leaves of
  // `paths` that are loaded in the session, in mode 1; the list is only
  // read. E_FAIL, with nothing emptied, for a null editor, an empty list or
  // no selection set; otherwise XHighlightInKSREditor's result on the
  // loaded paths (E_FAIL when none is loaded).
  static HRESULT XHighlightInRFLPEditor(QORBaseUnknown* editor, const QORRawCollPV& paths);

 private:
  // Exported with the class; the host calls them, nothing outside it may.
  static HRESULT FindRFLPUINode(QORFrmEditor* editor, QORBaseUnknown_var entity,
                                QORBaseUnknown_var& foundNode);
  static HRESULT HighlightRFLPEntity(QORFrmEditor* editor, QORBaseUnknown_var entity,
                                     QORBaseUnknown_var node, int mode);
};

// Marker of this module: returns 1.
extern "C" QORKSRX_API int BREVALON_OXL2_INTERNAL_QORKSRXHighlightServices();
