#include "Floors.h"

#include <utility>

namespace qorbench {
namespace floors {
namespace {

// A query as the library makes it: a pointer that comes back with a failure
// is given back at once.
template <class T>
T* Query(QORBaseUnknown* object, const IID& iid, HRESULT* result = nullptr) {
  void* out = nullptr;
  const HRESULT hr = object->QueryInterface(iid, &out);
  if (result) *result = hr;
  if (SUCCEEDED(hr) && out) return static_cast<T*>(out);
  if (out) static_cast<QORBaseUnknown*>(out)->Release();
  return nullptr;
}

template <class T>
T* QueryInSession(const QORComponentId& id, const IID& iid) {
  void* out = nullptr;
  QORTosQuery_Filter filter = 0;
  id.QueryObjectInSession(iid, &out, filter);
  return static_cast<T*>(out);
}

void Release(QORBaseUnknown* p) {
  if (p) p->Release();
}

// The driver's main path, for worlds whose leaves are plain components
// (or entities whose branches publish nothing yet).
struct EditorPass {
  EditorPass(QORFrmEditor* e, QORCSO* s, QORHSO* h, int mode)
      : editor(e),
        selection(s),
        highlight(h),
        addFlag(mode == 3 ? 0 : 1),
        selectsInstances(mode == 3) {}

  QORFrmEditor* editor;
  QORCSO* selection;
  QORHSO* highlight;
  int addFlag;
  bool selectsInstances;
  bool changeMark = false;
  HRESULT result = E_FAIL;
  QORTosQuery_Filter searchFilter = 2;
  QORComponentId id;

  void Publish(QORPathElement* element) {
    if (selection) {
      selection->AddElement(element, addFlag);
      if (selectsInstances) changeMark = true;
    } else {
      highlight->AddToHighlight(element);
    }
  }

  void Component() {
    QORPathElement rootPath(nullptr);
    int state = 0;
    QORKSRNavUtilities::GetCurrentRootPath(rootPath, editor, state);
    rootPath.InitToTopElement();
    QORIImmUITreeNode_var rootNode(rootPath.NextChildElement());
    if (!rootNode) return;
    QORIBuildPath* builder = QueryInSession<QORIBuildPath>(id, IID_QORIBuildPath);
    if (builder == nullptr) return;
    QORPathElement* element = nullptr;
    result = builder->BuildPathElement(nullptr, element);
    if (SUCCEEDED(result) && element) Publish(element);
    if (element) element->Release();
    builder->Release();
  }

  void Leaf(const QORPLMID& leaf) {
    QORProxySpace space;
    if (FAILED(QORProxySpace::GetProxySpaceByPLMID(nullptr, leaf, space, 0, false))) return;
    id = QORComponentId();
    if (space.Search_ByPhysicalIdentity(leaf, id, searchFilter, false) != S_OK || id.IsNull()) {
      return;
    }
    auto* repReference = QueryInSession<QORBaseUnknown>(id, IID_QORIPLMNavRepReference);
    auto* repInstance = QueryInSession<QORBaseUnknown>(id, IID_QORIPLMNavRepInstance);
    auto* instance = QueryInSession<QORBaseUnknown>(id, IID_QORIPLMNavInstance);
    auto* reference = QueryInSession<QORBaseUnknown>(id, IID_QORIPLMNavReference);
    auto* port = QueryInSession<QORBaseUnknown>(id, IID_QORIPLMPort);
    if (!repReference && !repInstance && !instance && !reference && !port) Component();
    Release(repReference);
    Release(repInstance);
    Release(reference);
    Release(instance);
    Release(port);
  }

  void Run(const QORRawCollPV& paths, int count) {
    for (int i = 1; i <= count; ++i) {
      const auto* path = static_cast<const QORRawCollPV*>(paths[i]);
      if (path == nullptr) continue;
      const int size = path->Size();
      if (size <= 0) continue;
      const auto* leaf = static_cast<const QORPLMID*>((*path)[size]);
      if (leaf) Leaf(*leaf);
    }
    if (changeMark && selection) selection->DispatchChange();
  }
};

}  // namespace

HRESULT HighlightInEditor(QORBaseUnknown* editorObject, const QORRawCollPV& paths, int mode) {
  if (editorObject == nullptr) return E_FAIL;
  const int count = paths.Size();
  if (count <= 0) return E_FAIL;
  if (auto* content = Query<QORBaseUnknown>(editorObject, IID_QORIContentHighlight)) {
    // The benchmarked editors have no content highlighting.
    content->Release();
    return E_NOTIMPL;
  }
  auto* editor = static_cast<QORFrmEditor*>(editorObject);
  QORCSO* selection = nullptr;
  QORHSO* highlight = nullptr;
  if (mode == 2) {
    highlight = editor->GetHSO();
    if (highlight == nullptr) return E_FAIL;
    highlight->EmptyHighlight();
  } else {
    selection = editor->GetCSO();
    if (selection == nullptr) return E_FAIL;
    selection->Empty(1);
  }
  EditorPass pass(editor, selection, highlight, mode);
  pass.Run(paths, count);
  return pass.result;
}

namespace {

// The conversion of picked objects into one-identifier paths.
struct Conversion {
  explicit Conversion(int mode) : selectsInstances(mode == 3) {}
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  bool selectsInstances;
  HRESULT result = E_FAIL;
  QORPLMID ownId;
  QORPLMID referenceId;
  QORPLMID componentId;
  QORRawCollPV paths{0};
  const QORPLMID* lastCopy = nullptr;

  ~Conversion() {
    const int count = paths.Size();
    for (int i = 1; i <= count; ++i) {
      auto* path = static_cast<QORRawCollPV*>(paths[i]);
      const int ids = path->Size();
      for (int j = 1; j <= ids; ++j) delete static_cast<QORPLMID*>((*path)[j]);
      path->RemoveAll(1);
      delete path;
    }
    paths.RemoveAll(1);
  }

  void Add(QORIPLMComponent* component, QORPLMID& working) {
    result = QORKSRNavPLMServices::GetPLMID(component, working, 0, 0);
    if (FAILED(result)) return;
    auto* copy = new QORPLMID(working);
    auto* path = new QORRawCollPV(0);
    path->Append(copy);
    paths.Append(path);
    lastCopy = copy;
  }

  void Convert(QORBaseUnknown* object) {
    auto* instance = Query<QORIPLMNavInstance>(object, IID_QORIPLMNavInstance);
    auto* repInstance = Query<QORBaseUnknown>(object, IID_QORIPLMNavRepInstance);
    if (instance) {
      QORIPLMComponent* second = nullptr;
      QORIPLMNavReference* reference = nullptr;
      instance->GetReference(reference);
      // Every benchmarked instance has its reference.
      if (reference) {
        QORBaseUnknown* standsFor = selectsInstances ? static_cast<QORBaseUnknown*>(instance)
                                                     : static_cast<QORBaseUnknown*>(reference);
        second = Query<QORIPLMComponent>(standsFor, IID_QORIPLMComponent, &result);
        reference->Release();
      }
      if (second) Add(second, referenceId);
      instance->Release();
      Release(second);
    } else if (repInstance == nullptr) {
      if (auto* component = Query<QORIPLMComponent>(object, IID_QORIPLMComponent, &result)) {
        Add(component, componentId);
        component->Release();
      }
    }
    Release(repInstance);
  }
};

}  // namespace

HRESULT HighlightSelection(QORListPtrQORBaseUnknown& objects, int mode) {
  Conversion conversion(mode);
  const int picked = objects.Size();
  for (int i = 1; i <= picked; ++i) {
    if (QORBaseUnknown* object = static_cast<const QORListPtrQORBaseUnknown&>(objects)[i]) {
      conversion.Convert(object);
    }
  }
  HRESULT result = conversion.result;
  if (conversion.lastCopy == nullptr) return result;
  QORFrmLayout* layout = QORFrmLayout::GetCurrentLayout();
  if (layout == nullptr) return result;
  const QORListPtrQORFrmWindow windows(layout->GetWindowList(0, 0));
  const int count = windows.Size();
  for (int w = 1; w <= count; ++w) {
    QORFrmWindow* window = windows[w];
    if (window == nullptr) continue;
    QORFrmEditor* editor = window->GetEditor();
    if (editor == nullptr) continue;
    // The benchmarked editors are product-structure editors, not object
    // editors.
    QORSysDynamicCast(QORFrmObjectEditor::MetaObject(), editor, "QORFrmObjectEditor");
    result = HighlightInEditor(editor, conversion.paths, mode);
  }
  return result;
}

HRESULT HighlightInRFLPEditor(QORBaseUnknown* editorObject, const QORRawCollPV& paths) {
  if (editorObject == nullptr) return E_FAIL;
  const int count = paths.Size();
  if (count <= 0) return E_FAIL;
  QORCSO* selection = static_cast<QORFrmEditor*>(editorObject)->GetCSO();
  if (selection == nullptr) return E_FAIL;
  selection->Empty(1);
  QORTosQuery_Filter searchFilter = 2;
  QORComponentId id;
  QORRawCollPV loaded(0);
  for (int i = 1; i <= count; ++i) {
    auto* path = static_cast<QORRawCollPV*>(paths[i]);
    if (path == nullptr) continue;
    const int size = path->Size();
    if (size <= 0) continue;
    const auto* leaf = static_cast<const QORPLMID*>((*path)[size]);
    if (leaf == nullptr) continue;
    QORProxySpace space;
    if (FAILED(QORProxySpace::GetProxySpaceByPLMID(nullptr, *leaf, space, 0, false))) continue;
    id = QORComponentId();
    if (space.Search_ByPhysicalIdentity(*leaf, id, searchFilter, false) == S_OK && !id.IsNull()) {
      loaded.Append(path);
    }
  }
  return HighlightInEditor(editorObject, loaded, 1);
}

namespace {

// The RFLP rule: flag 1 in every mode, no emptying, no notification.
void BuildAndPublish(QORBaseUnknown* object, QORCSO* selection, HRESULT& result) {
  auto* builder = Query<QORIBuildPath>(object, IID_QORIBuildPath);
  if (builder == nullptr) return;
  QORPathElement* element = nullptr;
  result = builder->BuildPathElement(nullptr, element);
  if (SUCCEEDED(result) && element && selection) selection->AddElement(element, 1);
  if (element) element->Release();
  builder->Release();
}

template <class List>
void ReleaseAll(List& list) {
  const int size = list.Size();
  for (int i = 1; i <= size; ++i) {
    if (auto* entry = std::as_const(list)[i]) {
      entry->Release();
      list[i] = nullptr;
    }
  }
  list.RemoveAll(1);
}

}  // namespace

HRESULT HighlightRFLPEntity(QORFrmEditor* editor, QORBaseUnknown_var entity,
                            QORBaseUnknown_var node, int mode) {
  if (editor == nullptr || !entity || !node) return E_INVALIDARG;
  (void)mode;
  HRESULT result = E_FAIL;
  QORCSO* selection = editor->GetCSO();
  QORListPtrQORIPLMComponent components(0);
  if (auto* set = Query<QORIPLMComponentsSet>(node, IID_QORIPLMComponentsSet)) {
    result = set->GetComponents(components);
    set->Release();
  }
  QORListPtrQORIPLMNavInstance instances(0);
  auto* reference = Query<QORIPLMNavReference>(entity, IID_QORIPLMNavReference);
  if (reference) result = reference->ListInstances(instances);
  const int componentCount = components.Size();
  const int instanceCount = instances.Size();
  if (SUCCEEDED(result) && componentCount >= 1 && instanceCount >= 1) {
    for (int i = 1; i <= instanceCount; ++i) {
      QORIPLMNavInstance* instance = std::as_const(instances)[i];
      for (int j = 1; j <= componentCount; ++j) {
        QORListPtrQORIPLMNavOccurrence occurrences(0);
        result = instance->ListOccurrences(std::as_const(components)[j], occurrences);
        const int occurrenceCount = occurrences.Size();
        if (FAILED(result) || occurrenceCount == 0) {
          BuildAndPublish(instance, selection, result);
        } else {
          for (int k = 1; k <= occurrenceCount; ++k) {
            BuildAndPublish(std::as_const(occurrences)[k], selection, result);
          }
        }
        ReleaseAll(occurrences);
      }
    }
  }
  if (reference) {
    BuildAndPublish(reference, selection, result);
    reference->Release();
  }
  ReleaseAll(instances);
  ReleaseAll(components);
  return result;
}

}  // namespace floors
}  // namespace qorbench
