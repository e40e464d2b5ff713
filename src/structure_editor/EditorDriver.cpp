#include "EditorDriver.h"

#include <optional>

#include "PLMIDPaths.h"
#include "QORCollections.h"
#include "QOREditorInterfaces.h"
#include "QORKSRXModes.h"
#include "QORKSRXOwned.h"
#include "QORKSRXSession.h"
#include "QORPLMNavigation.h"
#include "QORTreeEditors.h"

namespace qorksrx {
namespace {

// Asks the session's object named by `id` for `iid`; only the pointer tells.
template <class T>
void QueryInSession(const QORComponentId& id, const IID& iid, Owned<T>& out) {
  QORTosQuery_Filter filter = 0;
  id.QueryObjectInSession(iid, out.OutVoid(), filter);
}

// The editor highlights the components itself: it gets every leaf found in
// the session, in one call, also when none was.
HRESULT DelegateToContentHighlight(QORIContentHighlight& content, const QORRawCollPV& paths,
                                   int pathCount, int mode) {
  // The list goes before the component id: it is destroyed by hand once
  // the editor has it, the id at the return.
  std::optional<QORListValQORBaseUnknown_var> components;
  components.emplace(0);
  QORComponentId id;
  QORTosQuery_Filter searchFilter = 2;
  ForEachPLMIDLeaf(paths, pathCount, [&](int, const PLMIDPath*, const QORPLMID& leaf) {
    QORProxySpace space;
    if (!FindInSession(leaf, space, id, searchFilter)) return;
    Owned<QORIPLMComponent> component;
    QueryInSession(id, IID_QORIPLMComponent, component);
    // The list takes a reference of its own; ours goes with `component`.
    if (component) components->Append(QORBaseUnknown_var(component.Get()));
  });
  const HRESULT result = content.HighlightContent(*components, 1, !TargetsHighlightSet(mode));
  components.reset();
  return result;
}

}  // namespace

EditorCall::EditorCall(QORFrmEditor* editor, QORCSO* selection, QORHSO* highlight,
                       int mode) noexcept
    : m_editor(editor),
      m_selection(selection),
      m_highlight(highlight),
      m_mode(mode),
      m_addFlag(SelectsInstances(mode) ? 0 : 1) {}

HRESULT EditorCall::Run(const QORRawCollPV& paths, int pathCount) {
  ForEachPLMIDLeaf(paths, pathCount,
                   [this](int, const PLMIDPath*, const QORPLMID& leaf) { HighlightLeaf(leaf); });
  // Additions made without notification are notified once, at the end.
  if (m_changeMark && m_selection) m_selection->DispatchChange();
  return m_result;
}

void EditorCall::HighlightLeaf(const QORPLMID& leaf) {
  QORProxySpace space;
  if (!FindInSession(leaf, space, m_componentId, m_searchFilter)) return;

  Owned<QORIPLMNavRepReference> repReference;
  Owned<QORIPLMNavRepInstance> repInstance;
  Owned<QORIPLMNavInstance> instance;
  Owned<QORIPLMNavReference> reference;
  Owned<QORIPLMPort> port;
  QueryInSession(m_componentId, IID_QORIPLMNavRepReference, repReference);
  QueryInSession(m_componentId, IID_QORIPLMNavRepInstance, repInstance);
  QueryInSession(m_componentId, IID_QORIPLMNavInstance, instance);
  QueryInSession(m_componentId, IID_QORIPLMNavReference, reference);
  QueryInSession(m_componentId, IID_QORIPLMPort, port);

  Dispatch(ResolvedEntity{repReference.Get(), repInstance.Get(), instance.Get(), reference.Get(),
                          port.Get()});

  // This order of release is the host's expectation; unwinding releases the
  // rest in reverse.
  repReference.Reset();
  repInstance.Reset();
  reference.Reset();
  instance.Reset();
  port.Reset();
}

void EditorCall::Dispatch(const ResolvedEntity& entity) {
  if (entity.repReference || entity.repInstance) {
    HighlightRepresentation(*this, entity);
  } else if (entity.instance || entity.reference) {
    HighlightInstanceOrReference(*this, entity);
  } else if (entity.port) {
    HighlightPort(*this, entity);
  } else {
    HighlightComponent();
  }
}

void EditorCall::Publish(QORPathElement* element) {
  if (m_selection) {
    m_selection->AddElement(element, m_addFlag);
    if (SelectsInstances(m_mode)) m_changeMark = true;
  } else {
    m_highlight->AddToHighlight(element);
  }
}

HRESULT EditorCall::GetRootPath(QORPathElement& path) {
  int state = 0;
  return QORKSRNavUtilities::GetCurrentRootPath(path, m_editor, state);
}

void EditorCall::HighlightComponent() {
  QORPathElement rootPath(nullptr);
  GetRootPath(rootPath);
  rootPath.InitToTopElement();
  QORIImmUITreeNode_var rootNode(rootPath.NextChildElement());
  // The component's own path is only meaningful below a tree of nodes.
  if (!rootNode) return;

  Owned<QORIBuildPath> builder;
  QueryInSession(m_componentId, IID_QORIBuildPath, builder);
  if (!builder) return;

  Owned<QORPathElement> element;
  m_result = builder->BuildPathElement(nullptr, element.Out());
  if (SUCCEEDED(m_result) && element) Publish(element.Get());
  // Going out of scope releases the element (also one from a failed build),
  // the builder and the node, then destroys the root path.
}

HRESULT HighlightInEditor(QORBaseUnknown* editorObject, const QORRawCollPV& paths, int pathCount,
                          int mode) {
  Owned<QORIContentHighlight> content;
  if (QueryInto(editorObject, IID_QORIContentHighlight, content)) {
    return DelegateToContentHighlight(*content.Get(), paths, pathCount, mode);
  }

  // The editor object is a QORFrmEditor handed over as its base.
  QORFrmEditor* editor = static_cast<QORFrmEditor*>(editorObject);
  QORCSO* selection = nullptr;
  QORHSO* highlight = nullptr;
  if (TargetsHighlightSet(mode)) {
    highlight = editor->GetHSO();
    if (highlight == nullptr) return E_FAIL;
    highlight->EmptyHighlight();
  } else {
    selection = editor->GetCSO();
    if (selection == nullptr) return E_FAIL;
    selection->Empty(1);
  }
  EditorCall call(editor, selection, highlight, mode);
  return call.Run(paths, pathCount);
}

}  // namespace qorksrx
