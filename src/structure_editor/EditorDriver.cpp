#include "structure_editor/EditorDriver.h"

#include <optional>

#include "QORCollections.h"
#include "QOREditorInterfaces.h"
#include "QORPLMNavigation.h"
#include "QORTreeEditors.h"
#include "common/QORKSRXModes.h"
#include "common/QORKSRXOwned.h"
#include "common/QORKSRXSession.h"
#include "selection/PLMIDPaths.h"

namespace qorksrx {
namespace {

// Asks the session's object named by `id` for `iid`; only the pointer tells.
// The reference comes back in a holder of its own, which nothing else can
// reach: the compiler then sees when it is empty.
template <class T>
Owned<T> QueryInSession(const QORComponentId& id, const IID& iid) {
  void* out = nullptr;
  QORTosQuery_Filter filter = kSessionQueryFilter;
  id.QueryObjectInSession(iid, &out, filter);
  return Owned<T>(static_cast<T*>(out));
}

// The editor highlights the components itself: it gets every leaf found in
// the session, in one call, also when none was.
HRESULT DelegateToContentHighlight(QORIContentHighlight& content, const QORRawCollPV& paths,
                                   int pathCount, int mode) {
  // The list is made before the component id and destroyed before it, which
  // no scope can do: it is destroyed by hand below.
  std::optional<QORListValQORBaseUnknown_var> components;
  components.emplace(0);
  QORComponentId id;
  QORTosQuery_Filter searchFilter = kIdentitySearchFilter;
  ForEachPLMIDLeaf(paths, pathCount, [&](int, const PLMIDPath*, const QORPLMID& leaf) {
    QORProxySpace space;
    if (!FindInSession(leaf, space, id, searchFilter)) return;
    const Owned<QORIPLMComponent> component =
        QueryInSession<QORIPLMComponent>(id, IID_QORIPLMComponent);
    // The list takes a reference of its own; ours goes with `component`.
    if (component) components->Append(QORBaseUnknown_var(component.Get()));
  });
  const HRESULT result = content.HighlightContent(*components, 1, !TargetsHighlightSet(mode));
  // The list goes now, with its references; the id at the return.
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
      m_addFlag(SelectsInstances(mode) ? kNotifyLater : kNotifyNow) {}

inline void EditorCall::PublishComponent() {
  QORPathElement rootPath(nullptr);
  GetRootPath(rootPath);
  rootPath.InitToTopElement();
  QORIImmUITreeNode_var rootNode(rootPath.NextChildElement());
  // The component's own path is only meaningful below a tree of nodes.
  if (!rootNode) return;

  Owned<QORIBuildPath> builder = QueryInSession<QORIBuildPath>(m_componentId, IID_QORIBuildPath);
  if (!builder) return;

  Owned<QORPathElement> element;
  m_result = builder->BuildPathElement(nullptr, element.Out());
  if (SUCCEEDED(m_result) && element) Publish(element.Get());
  // Going out of scope releases the element (also one from a failed build),
  // the builder and the node, then destroys the root path.
}

void EditorCall::HighlightComponent() { PublishComponent(); }

// The step for one leaf, defined before Run so that the compiler puts it in
// place there.
inline void EditorCall::HighlightLeaf(const QORPLMID& leaf) {
  QORProxySpace space;
  if (!FindInSession(leaf, space, m_componentId, m_searchFilter)) return;

  Owned<QORIPLMNavRepReference> repReference =
      QueryInSession<QORIPLMNavRepReference>(m_componentId, IID_QORIPLMNavRepReference);
  Owned<QORIPLMNavRepInstance> repInstance =
      QueryInSession<QORIPLMNavRepInstance>(m_componentId, IID_QORIPLMNavRepInstance);
  Owned<QORIPLMNavInstance> instance =
      QueryInSession<QORIPLMNavInstance>(m_componentId, IID_QORIPLMNavInstance);
  Owned<QORIPLMNavReference> reference =
      QueryInSession<QORIPLMNavReference>(m_componentId, IID_QORIPLMNavReference);
  Owned<QORIPLMPort> port = QueryInSession<QORIPLMPort>(m_componentId, IID_QORIPLMPort);

  // The first rule that holds picks the branch; the plain component, the
  // common case, needs no record of what was found.
  auto resolved = [&] {
    return ResolvedEntity{repReference.Get(), repInstance.Get(), instance.Get(), reference.Get(),
                          port.Get()};
  };
  if (repReference || repInstance) {
    HighlightRepresentation(*this, resolved());
  } else if (instance || reference) {
    HighlightInstanceOrReference(*this, resolved());
  } else if (port) {
    HighlightPort(*this, resolved());
  } else {
    PublishComponent();
  }

  // This order of release is the host's expectation; the port, declared
  // last, goes at scope exit right after them. Unwinding releases them all
  // in reverse.
  repReference.Reset();
  repInstance.Reset();
  reference.Reset();
  instance.Reset();
}

HRESULT EditorCall::Run(const QORRawCollPV& paths, int pathCount) {
  ForEachPLMIDLeaf(paths, pathCount,
                   [this](int, const PLMIDPath*, const QORPLMID& leaf) { HighlightLeaf(leaf); });
  // Additions made without notification are notified once, at the end.
  if (m_changeMark && m_selection) m_selection->DispatchChange();
  return m_result;
}

HRESULT HighlightInKSREditor(QORBaseUnknown* editorObject, const QORRawCollPV& paths, int mode) {
  if (editorObject == nullptr) return E_FAIL;
  const int pathCount = paths.Size();
  if (pathCount <= 0) return E_FAIL;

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
    selection->Empty(kNotifyNow);
  }
  EditorCall call(editor, selection, highlight, mode);
  return call.Run(paths, pathCount);
}

}  // namespace qorksrx
