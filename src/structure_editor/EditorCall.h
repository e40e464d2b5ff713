// One call of the product-structure editor driver: the editor, its target
// set, the call's result and the resolved entity of each path, shared by the
// driver (EditorDriver.cpp) and the branches that handle each kind of PLM
// entity it finds.
#pragma once

#include "QORApplicationFrame.h"
#include "QORPLMIdentification.h"
#include "QORVisualizationPaths.h"
#include "common/QORKSRXModes.h"
#include "common/QORKSRXPlatformValues.h"

class QORIPLMNavRepReference;
class QORIPLMNavRepInstance;
class QORIPLMNavInstance;
class QORIPLMNavReference;
class QORIPLMPort;

namespace qorksrx {

// What one path's leaf turned out to be in the session. The driver owns these
// references; the branches only read them.
struct ResolvedEntity {
  QORIPLMNavRepReference* repReference = nullptr;
  QORIPLMNavRepInstance* repInstance = nullptr;
  QORIPLMNavInstance* instance = nullptr;
  QORIPLMNavReference* reference = nullptr;
  QORIPLMPort* port = nullptr;
};

// One call of the driver on its main path: an editor, its target set, and the
// result that the writers of the call leave behind.
class EditorCall {
 public:
  // `selection` or `highlight`: exactly one is non-null.
  EditorCall(QORFrmEditor* editor, QORCSO* selection, QORHSO* highlight, int mode) noexcept;

  // Resolves and publishes every path of `paths`, then notifies the deferred
  // additions. Returns the call's result.
  HRESULT Run(const QORRawCollPV& paths, int pathCount);

  // ---- shared by the branches (the two small ones defined below, so that
  // every branch has them in place)
  // Hands `element` to the target set; the set keeps its own reference and
  // the caller keeps (and releases) its own.
  void Publish(QORPathElement* element);
  // Fills the empty `path` with the editor's current root path; the editor
  // variable may be written back. Returns the platform's result.
  HRESULT GetRootPath(QORPathElement& path);
  // Publishes a path element that the resolved component builds itself,
  // when the editor's top object is a tree node.
  void HighlightComponent();
  // The editor variable as the last root path left it.
  QORFrmEditor* Editor() const noexcept { return m_editor; }
  int Mode() const noexcept { return m_mode; }
  // Overwrites the call's result; the last writer's value is returned.
  void SetResult(HRESULT result) noexcept { m_result = result; }

 private:
  // The steps of one leaf, put in place in the driver's loop.
  void HighlightLeaf(const QORPLMID& leaf);
  void PublishComponent();

  QORFrmEditor* m_editor;
  QORCSO* m_selection;
  QORHSO* m_highlight;
  int m_mode;
  int m_addFlag;
  bool m_changeMark = false;
  HRESULT m_result = E_FAIL;
  QORTosQuery_Filter m_searchFilter = kIdentitySearchFilter;
  QORComponentId m_componentId;
};

inline void EditorCall::Publish(QORPathElement* element) {
  if (m_selection) {
    m_selection->AddElement(element, m_addFlag);
    if (SelectsInstances(m_mode)) m_changeMark = true;
  } else {
    m_highlight->AddToHighlight(element);
  }
}

inline HRESULT EditorCall::GetRootPath(QORPathElement& path) {
  int state = 0;
  return QORKSRNavUtilities::GetCurrentRootPath(path, m_editor, state);
}

}  // namespace qorksrx
