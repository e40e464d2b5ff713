// Application frame: editors, their windows and layout, and each editor's
// selection set and highlight set.
#pragma once

#include "QORCollections.h"
#include "QORObjectModeler.h"

class QORCSO;
class QORHSO;
class QORPathElement;

// An editor. The library receives editors as QORBaseUnknown pointers and uses
// them directly as editors.
class QOR_PLATFORM_API QORFrmEditor : public QORBaseUnknown {
 public:
  // The editor that has the focus, or null; borrowed.
  static QORFrmEditor* GetCurrentEditor();
  static const QORMetaClass* MetaObject();

  // The editor's current selection set, or null; borrowed.
  virtual QORCSO* GetCSO() = 0;
  // The editor's highlight set, or null; borrowed.
  virtual QORHSO* GetHSO() = 0;
};

// An editor that edits one object.
class QOR_PLATFORM_API QORFrmObjectEditor : public QORFrmEditor {
 public:
  static const QORMetaClass* MetaObject();

  // The edited object, or null; borrowed.
  virtual QORBaseUnknown* GetEditedObject() = 0;
};

// One editor window.
class QOR_PLATFORM_API QORFrmWindow : public QORBaseUnknown {
 public:
  // The window's editor, or null; borrowed.
  virtual QORFrmEditor* GetEditor() = 0;
};

// The layout of editor windows.
class QOR_PLATFORM_API QORFrmLayout : public QORBaseUnknown {
 public:
  // The current layout, or null; borrowed.
  static QORFrmLayout* GetCurrentLayout();

  // The layout's own list of windows; callers copy it before walking it.
  virtual const QORListPtrQORFrmWindow& GetWindowList(int kind, int flags) = 0;
};

// An editor's current selection set. It keeps a reference of its own to every
// path element it receives.
class QOR_PLATFORM_API QORCSO : public QORBaseUnknown {
 public:
  virtual HRESULT Empty(int notify) = 0;
  // notify 0 defers the change notification to DispatchChange().
  virtual HRESULT AddElement(QORPathElement* element, int notify) = 0;
  virtual HRESULT DispatchChange() = 0;
};

// An editor's highlight set. It keeps a reference of its own to every path
// element it receives.
class QOR_PLATFORM_API QORHSO : public QORBaseUnknown {
 public:
  virtual HRESULT AddToHighlight(QORPathElement* element) = 0;
  virtual HRESULT EmptyHighlight() = 0;
};
