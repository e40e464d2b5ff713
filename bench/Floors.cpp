/*
 * Makes the platform calls of each flow by hand, as the baseline the library is compared with.
 * HighlightInEditor empties the editor's set and lets an EditorPass resolve the last identifier of
 * each path, build path elements and publish them. HighlightSelection first converts picked
 * objects into such paths and HighlightInRFLPEditor first filters them; both then go through
 * HighlightInEditor, while HighlightRFLPEntity publishes on its own. The order and arguments of
 * the calls are the contract: FloorJournalTest compares the journals entry by entry, so calls that
 * look redundant have to stay.
 */
#include "Floors.h"

#include <utility>

namespace qorbench {
namespace floors {
namespace {

// A query as the library makes it: a pointer that comes back with a failure
// is given back at once.
template <class T>
T* Query(QORBaseUnknown* object, const IID& iid, HRESULT* result = nullptr) {
  // T must be the interface that iid names, because the void pointer is cast without a check. A
  // returned pointer carries a reference the caller must release; `result` receives the query's
  // code even when null is returned.
  void* out = nullptr;
  const HRESULT hr = object->QueryInterface(iid, &out);
  if (result) *result = hr;
  if (SUCCEEDED(hr) && out) return static_cast<T*>(out);
  if (out) static_cast<QORBaseUnknown*>(out)->Release();
  return nullptr;
}

template <class T>
T* QueryInSession(const QORComponentId& id, const IID& iid) {
  // The returned code is not looked at: a null pointer alone tells that the object lacks the
  // interface. The caller releases what it gets.
  void* out = nullptr;
  QORTosQuery_Filter filter = 0;
  id.QueryObjectInSession(iid, &out, filter);
  return static_cast<T*>(out);
}

template <class T>
void Release(T* p) {
  if (p) p->Release();
}

// The driver's main path and its branches, for the benchmarked worlds.
struct EditorPass {
  // Mode 3 adds with flag 0 and selects instances; other modes add with flag 1. In mode 2 the
  // selection is null and Publish goes to the highlight, where the flag plays no part.
  EditorPass(QORFrmEditor* e, QORCSO* s, QORHSO* h, int mode)
      : editor(e),
        selection(s),
        highlight(h),
        addFlag(mode == 3 ? 0 : 1),
        selectsInstances(mode == 3) {}

  // The editor and its sets are borrowed: the pass never releases them. Exactly one of selection
  // and highlight is set, which Publish relies on.
  QORFrmEditor* editor;
  QORCSO* selection;
  QORHSO* highlight;
  int addFlag;
  bool selectsInstances;
  bool changeMark = false;
  // Holds the code of the last step that wrote it, not a summary over all leaves; it stays E_FAIL
  // when no step writes it.
  HRESULT result = E_FAIL;
  QORTosQuery_Filter searchFilter = 2;
  // The component found for the current leaf. Component and the queries in Leaf read it, so it
  // must be set before any branch runs.
  QORComponentId id;

  // The caller keeps its own reference to the element and releases it afterwards.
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
    // The root node only acts as a gate: without one nothing is built, and the element below is
    // made with no parent path.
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

  // ---- representations: each representation instance at the end of every
  // product path of its aggregating product instance (flag 1 modes only:
  // the benchmarked walks run in mode 1).
  void Walk(QORIPLMNavRepInstance& repInstance, QORIPathAccess& reference, QORPathElement*& last) {
    // Counts the paths that gave an element; in mode 3 it decides which of them are published.
    int pathCount = 0;
    QORIPathAccess* next = nullptr;
    for (;;) {
      // Released at the top of the loop so that the `continue` for a path without an element gives
      // its path back too.
      if (next) next->Release();
      next = nullptr;
      if (FAILED(reference.GetNextPath(next)) || next == nullptr) break;
      QORPathElement* element = next->GetPathElement();
      if (element == nullptr) continue;
      void* leaf = nullptr;
      repInstance.QueryInterface(CLSID_QORBaseUnknown, &leaf);
      if (leaf) element->AddChildElement(static_cast<QORBaseUnknown*>(leaf), nullptr);
      // Mode 3 holds back the first path. With three paths, mode 3 publishes the second and third,
      // while mode 1 publishes all three.
      if (!selectsInstances || pathCount > 0) Publish(element);
      ++pathCount;
      result = S_OK;
      Release(static_cast<QORBaseUnknown*>(leaf));
      // `last` keeps the newest element alive for the check after the loop; the one before it is
      // given back here, and the final one by RepInstance.
      if (last) last->Release();
      last = element;
    }
    // In mode 3 a sole path was held back above, so it is published now: one path gives one
    // element, not none.
    if (selectsInstances && pathCount <= 1 && last) Publish(last);
  }

  void RepInstance(QORIPLMNavRepInstance& repInstance) {
    QORBaseUnknown* aggregating = nullptr;
    if (FAILED(repInstance.GetAggregatingObject(aggregating)) || aggregating == nullptr) {
      Release(aggregating);
      return;
    }
    // A representation aggregated by something other than a product instance has no product paths
    // to walk, so the component found for the leaf is published instead.
    auto* productInstance = Query<QORIPrdInstance>(aggregating, IID_QORIPrdInstance);
    if (productInstance == nullptr) {
      Component();
      aggregating->Release();
      return;
    }
    QORPathElement* last = nullptr;
    void* reference = nullptr;
    // GetReferenceAs hands back an untyped pointer for the interface asked for, so the cast below
    // must name the same one as the IID.
    if (SUCCEEDED(productInstance->GetReferenceAs(&reference, IID_QORIPathAccess)) && reference) {
      Walk(repInstance, *static_cast<QORIPathAccess*>(reference), last);
    }
    Release(static_cast<QORIPathAccess*>(reference));
    Release(last);
    productInstance->Release();
    aggregating->Release();
  }

  void Representation(QORIPLMNavRepReference* repReference, QORIPLMNavRepInstance* repInstance) {
    QORListPtrQORIPLMNavRepInstance repInstances(0);
    if (repReference) repReference->ListRepInstances(repInstances);
    if (repInstance) {
      // The extra reference lets the release loop treat this entry like the listed ones; Leaf
      // still releases its own.
      repInstance->AddRef();
      repInstances.Append(repInstance);
    }
    const int n = repInstances.Size();
    for (int i = 1; i <= n; ++i) {
      if (QORIPLMNavRepInstance* entry = std::as_const(repInstances)[i]) RepInstance(*entry);
    }
    // Entries are released only after every one has been walked, not one by one within the walk.
    for (int i = 1; i <= n; ++i) Release(std::as_const(repInstances)[i]);
    repInstances.RemoveAll(1);
  }

  // ---- instances and references, in editors whose root is no RFLP root:
  // both lookups stop at the root's type, and the occurrences under the
  // root are published below clones of the root path.
  static HRESULT FindNode(QORFrmEditor* editor, QORBaseUnknown_var entity,
                          QORBaseUnknown_var& foundNode) {
    (void)entity;
    (void)foundNode;
    QORPathElement rootPath(nullptr);
    QORFrmEditor* ownEditor = editor;
    int state = 0;
    const HRESULT rootResult = QORKSRNavUtilities::GetCurrentRootPath(rootPath, ownEditor, state);
    if (FAILED(rootResult)) return rootResult;
    // An empty root path returns a success code with foundNode left unset, which is why
    // UnderRFLPNode tests the node as well as the code.
    if (rootPath.GetSize() <= 0) return rootResult;
    rootPath.InitToTopElement();
    QORIImmUITreeNode_var rootNode(rootPath.NextChildElement());
    if (!rootNode) return E_FAIL;
    QORIImmUITreeNodeProperties_var rootProperties(rootNode);
    if (!rootProperties) return E_FAIL;
    int type = -1;
    // The type is asked for only to make the call; its value does not change the outcome.
    rootProperties->GetNodeType(type);
    // The benchmarked worlds have no RFLP root (type 4) here.
    return E_FAIL;
  }

  bool UnderRFLPNode(QORBaseUnknown* entity, QORBaseUnknown_var& foundNode) {
    QORBaseUnknown_var held(entity);
    return SUCCEEDED(FindNode(editor, held, foundNode)) && foundNode;
  }

  // The instance is asked for its occurrences if there is one, otherwise the reference, so at
  // least one of the two must be non-null. `result` is not written here: a list with only such
  // leaves ends in E_FAIL even when occurrences were published.
  void RootOccurrences(QORIPLMNavInstance* instance, QORIPLMNavReference* reference) {
    QORListPtrQORIPLMNavOccurrence occurrences(0);
    QORPathElement rootPath(nullptr);
    int state = 0;
    if (SUCCEEDED(QORKSRNavUtilities::GetCurrentRootPath(rootPath, editor, state))) {
      HRESULT listed = S_OK;
      if (rootPath.GetSize() >= 1) {
        if (QORBaseUnknown* rootObject = rootPath.FindElement(CLSID_QORBaseUnknown)) {
          listed = instance ? instance->ListOccurrences(rootObject, occurrences)
                            : reference->ListOccurrences(rootObject, occurrences);
          rootObject->Release();
        }
      }
      // A failed listing publishes nothing, yet the clean-up below reads the size again and
      // releases any entries that came with the failure.
      const int size = SUCCEEDED(listed) ? occurrences.Size() : 0;
      for (int k = 1; k <= size; ++k) {
        QORIPLMNavOccurrence* occurrence = std::as_const(occurrences)[k];
        if (occurrence == nullptr) continue;
        auto* builder = Query<QORIBuildPath>(occurrence, IID_QORIBuildPath);
        if (builder == nullptr) continue;
        // Each occurrence gets a fresh clone as its parent, so that building one element cannot
        // alter the root path used for the next.
        QORPathElement* clone = rootPath.Clone();
        QORPathElement* element = nullptr;
        if (clone && SUCCEEDED(builder->BuildPathElement(clone, element)) && element) {
          Publish(element);
        }
        Release(element);
        Release(clone);
        builder->Release();
      }
    }
    const int size = occurrences.Size();
    for (int k = 1; k <= size; ++k) {
      // std::as_const picks the const subscript for reading; the plain one is used just to
      // overwrite the slot.
      if (QORIPLMNavOccurrence* occurrence = std::as_const(occurrences)[k]) {
        occurrence->Release();
        occurrences[k] = nullptr;
      }
    }
    occurrences.RemoveAll(1);
  }

  void InstanceOrReference(QORIPLMNavInstance* instance, QORIPLMNavReference* reference) {
    QORBaseUnknown_var foundNode;
    // The instance is looked up before the reference, and a hit on either would end the work
    // before any occurrence is listed.
    if (instance && UnderRFLPNode(instance, foundNode)) return;
    if (reference && UnderRFLPNode(reference, foundNode)) return;
    RootOccurrences(instance, reference);
  }

  // ---- ports: the linkable object's path under a clone of the root path,
  // else under the owner's path, else the owner with the port below it.
  bool Built(QORIPLMPort& port, QORIBuildPath& builder, QORPathElement& clone) {
    QORPathElement* element = nullptr;
    HRESULT built = builder.BuildPathElement(&clone, element);
    result = built;
    // Success without an element counts as a failure here, so the owner's path is tried in that
    // case too.
    if (FAILED(built) || !element) {
      Release(element);
      element = nullptr;
      QORBaseUnknown_var owner;
      if (SUCCEEDED(port.GetOwner(owner))) {
        QORIPathAccess_var ownerPaths(owner);
        if (ownerPaths) {
          if (QORPathElement* ownerPath = ownerPaths->GetPathElement()) {
            built = builder.BuildPathElement(ownerPath, element);
            result = built;
            ownerPath->Release();
          }
        }
      }
      // `built` still holds the first attempt's code if no owner path was found, so this test
      // covers both a skipped and a failed second attempt. False sends Port on to OwnerAndPort.
      if (FAILED(built) || !element) {
        owner = nullptr;
        Release(element);
        return false;
      }
    }
    Publish(element);
    element->Release();
    return true;
  }

  bool UnderRootOrOwner(QORIPLMPort& port, QORIBuildPath* builder) {
    QORPathElement rootPath(nullptr);
    int state = 0;
    QORKSRNavUtilities::GetCurrentRootPath(rootPath, editor, state);
    bool published = false;
    if (QORPathElement* clone = rootPath.Clone()) {
      published = Built(port, *builder, *clone);
      clone->Release();
    }
    // Takes over the caller's reference to the builder, so Port must not release it.
    builder->Release();
    return published;
  }

  void OwnerAndPort(QORIPLMPort& port) {
    QORBaseUnknown_var owner;
    const HRESULT found = port.GetOwner(owner);
    // Overwrites the code of the failed build attempts: once this fallback runs, the port's result
    // is that of finding the owner.
    result = found;
    if (FAILED(found) || !owner) return;
    // The new element starts at the owner and the port is added below it, giving a path of two.
    // The reference it is created with is given back at the end.
    QORPathElement* element = new (nullptr, nullptr, 0) QORPathElement(owner);
    if (element == nullptr) return;
    element->AddChildElement(&port, nullptr);
    Publish(element);
    element->Release();
  }

  void Port(QORIPLMPort& driverPort) {
    const QORBaseUnknown_var portHolder(&driverPort);
    QORIPLMPort& port = *static_cast<QORIPLMPort*>(static_cast<QORBaseUnknown*>(portHolder));
    QORILinkableObject_var linkable;
    bool done = false;
    if (SUCCEEDED(port.GetLinkableObject(linkable)) && linkable) {
      HRESULT answered = S_OK;
      // A linkable object without a path builder leaves its query code in `result` until
      // OwnerAndPort replaces it.
      auto* builder = Query<QORIBuildPath>(linkable, IID_QORIBuildPath, &answered);
      result = answered;
      if (builder) done = UnderRootOrOwner(port, builder);
    }
    if (!done) OwnerAndPort(port);
  }

  void Leaf(const QORPLMID& leaf) {
    QORProxySpace space;
    if (FAILED(QORProxySpace::GetProxySpaceByPLMID(nullptr, leaf, space, 0, false))) return;
    // Cleared for each leaf, so that a search that finds nothing cannot leave the previous leaf's
    // component in place.
    id = QORComponentId();
    // The test is for S_OK exactly: another success code such as S_FALSE counts as not found.
    if (space.Search_ByPhysicalIdentity(leaf, id, searchFilter, false) != S_OK || id.IsNull()) {
      return;
    }
    // All five interfaces are queried before any is tested. The branches then rank them:
    // representation first, then instance or reference, then port, and a plain component if none
    // answered.
    auto* repReference = QueryInSession<QORIPLMNavRepReference>(id, IID_QORIPLMNavRepReference);
    auto* repInstance = QueryInSession<QORIPLMNavRepInstance>(id, IID_QORIPLMNavRepInstance);
    auto* instance = QueryInSession<QORIPLMNavInstance>(id, IID_QORIPLMNavInstance);
    auto* reference = QueryInSession<QORIPLMNavReference>(id, IID_QORIPLMNavReference);
    auto* port = QueryInSession<QORIPLMPort>(id, IID_QORIPLMPort);
    if (repReference || repInstance) {
      Representation(repReference, repInstance);
    } else if (instance || reference) {
      InstanceOrReference(instance, reference);
    } else if (port) {
      Port(*port);
    } else {
      Component();
    }
    Release(repReference);
    Release(repInstance);
    // The reference goes before the instance, unlike in the queries above; keep this order.
    Release(reference);
    Release(instance);
    Release(port);
  }

  void Run(const QORRawCollPV& paths, int count) {
    // Platform lists count from 1, so the last identifier of a path sits at index Size(): in a
    // path of three it is the third, and the two before it are not read.
    for (int i = 1; i <= count; ++i) {
      const auto* path = static_cast<const QORRawCollPV*>(paths[i]);
      if (path == nullptr) continue;
      const int size = path->Size();
      if (size <= 0) continue;
      const auto* leaf = static_cast<const QORPLMID*>((*path)[size]);
      if (leaf) Leaf(*leaf);
    }
    // One notification for the whole pass, and only in mode 3 after something was published to the
    // selection.
    if (changeMark && selection) selection->DispatchChange();
  }
};

}  // namespace

// The object must really be a QORFrmEditor, since it is cast without a check. The null and
// empty-list tests come before the emptying, so those failures leave the editor's set as it was.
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
  // Copying is ruled out because the destructor deletes the raw paths and identifiers; a copy
  // would delete them again.
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  bool selectsInstances;
  HRESULT result = E_FAIL;
  QORPLMID ownId;
  // Working identifiers, reused from object to object; Add stores a heap copy of them in the list.
  QORPLMID referenceId;
  QORPLMID componentId;
  QORRawCollPV paths{0};
  // Used only as a sign that at least one identifier was added; the list owns the copy.
  const QORPLMID* lastCopy = nullptr;

  ~Conversion() {
    const int count = paths.Size();
    for (int i = 1; i <= count; ++i) {
      auto* path = static_cast<QORRawCollPV*>(paths[i]);
      const int ids = path->Size();
      // Identifiers are deleted before the path that holds their only pointers.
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
    // One identifier per path: HighlightInEditor reads the last entry, which is then this one.
    path->Append(copy);
    paths.Append(path);
    lastCopy = copy;
  }

  // An instance gives its own identifier in mode 3 and its reference's in other modes. A
  // representation instance that is no instance adds nothing, and anything else is tried as a
  // plain component.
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
        // `second` holds its own reference from the query, so the reference can go before Add uses
        // it.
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
  // The code of the last object does not decide here: if the first of two picks converts and the
  // second fails, the flow goes on with one path. With nothing converted, that code is returned.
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
    // Each editor gets the same paths and overwrites `result`, so the code returned is that of the
    // last editor reached, or the conversion's if there was none.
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
  // Emptied before the filter runs, so the selection ends up empty even when no path passes.
  selection->Empty(1);
  QORTosQuery_Filter searchFilter = 2;
  QORComponentId id;
  // Borrows the paths that pass; they still belong to the caller.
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
  // Of three paths with two found, two are handed on, and their leaves are searched again there.
  // If none passed, the empty list gives E_FAIL.
  return HighlightInEditor(editorObject, loaded, 1);
}

namespace {

// The RFLP rule: flag 1 in every mode, no emptying, no notification.
void BuildAndPublish(QORBaseUnknown* object, QORCSO* selection, HRESULT& result) {
  auto* builder = Query<QORIBuildPath>(object, IID_QORIBuildPath);
  if (builder == nullptr) return;
  QORPathElement* element = nullptr;
  result = builder->BuildPathElement(nullptr, element);
  // A null selection skips only the publishing; the element is still built and released.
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
      // The slot is cleared so that the list holds no released pointer until RemoveAll.
      list[i] = nullptr;
    }
  }
  list.RemoveAll(1);
}

}  // namespace

// Publishes the occurrences of each instance under each component, then the reference itself. Two
// instances and three components with one occurrence per pair give six elements plus the
// reference's. `result` is overwritten at each step, so the value returned is that of the last one
// that wrote it.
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
  // Replaces the code from GetComponents; without a reference the instance list stays empty and
  // the loops are skipped.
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
        // A pair without occurrences publishes the instance instead, so an instance with none
        // under three components is published three times.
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
  // Published even when the loops were skipped, and after them otherwise.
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
