// QORApplicationFrame.h: the current editor and layout, and the identities
// of the frame's objects (editors, object editors, windows, layouts,
// selection and highlight sets), with what the sets hold.
#include <algorithm>
#include <stdexcept>

#include "Facet.h"
#include "Internals.h"
#include "PathImpl.h"
#include "Text.h"

namespace qorsim {
namespace {

// Gives each simulated frame object its typed identity: MakeFrameIdentity picks the facet class
// from the object's kind, and MetaOf picks the meta class the same way. A call on an identity
// first goes through Enter, whose outcome decides whether the body is skipped, and then reads or
// changes the state of the owning Object. Elements given to a selection or highlight set pass
// through Hold, which counts a reference and stores the pointer; emptying the set gives those
// references back through ReleaseSetHolds. The static getters at the end start from the current
// World instead.
constexpr QORMetaClass kEditorMeta("QORFrmEditor", &kBaseMeta);
// Built on kEditorMeta where the others build on kBaseMeta, so an object editor also counts as an
// editor.
constexpr QORMetaClass kObjectEditorMeta("QORFrmObjectEditor", &kEditorMeta);
constexpr QORMetaClass kWindowMeta("QORFrmWindow", &kBaseMeta);
constexpr QORMetaClass kLayoutMeta("QORFrmLayout", &kBaseMeta);
constexpr QORMetaClass kCsoMeta("QORCSO", &kBaseMeta);
constexpr QORMetaClass kHsoMeta("QORHSO", &kBaseMeta);

template <class B>
class EditorLike : public Facet<B> {
 public:
  QORCSO* GetCSO() override {
    Outcome o = this->Enter("GetCSO");
    if (o.Skip()) return nullptr;
    return static_cast<QORCSO*>(
        LendIdentityOf(this->Self().selectionSet, Kind::SelectionSet, Kind::SelectionSet));
  }
  QORHSO* GetHSO() override {
    Outcome o = this->Enter("GetHSO");
    if (o.Skip()) return nullptr;
    return static_cast<QORHSO*>(
        LendIdentityOf(this->Self().highlightSet, Kind::HighlightSet, Kind::HighlightSet));
  }
};

class EditorIdentity final : public EditorLike<QORFrmEditor> {};

class ObjectEditorIdentity final : public EditorLike<QORFrmObjectEditor> {
 public:
  QORBaseUnknown* GetEditedObject() override {
    Outcome o = Enter("GetEditedObject");
    if (o.Skip()) return nullptr;
    // No kind is asked for and no cast made, since the result is handed out as the base interface.
    return LendIdentity(Self().frame.Read().editedObject);
  }
};

class WindowIdentity final : public Facet<QORFrmWindow> {
 public:
  QORFrmEditor* GetEditor() override {
    Outcome o = Enter("GetEditor");
    if (o.Skip()) return nullptr;
    // Both editor kinds are named because a window can hold either; a getter with one possible
    // kind passes it twice.
    return static_cast<QORFrmEditor*>(
        LendIdentityOf(Self().frame.Read().windowEditor, Kind::Editor, Kind::ObjectEditor));
  }
};

class LayoutIdentity final : public Facet<QORFrmLayout> {
 public:
  // The list it hands out, made once and refilled by each GetWindowList.
  std::unique_ptr<QORListPtrQORFrmWindow> windowList;

  // The same list is returned each time, so a reference kept from an earlier call shows the new
  // contents.
  const QORListPtrQORFrmWindow& GetWindowList(int kind, int flags) override {
    Outcome o = Enter("GetWindowList", [&] {
      return ArgList{IntArg("kind", kind), IntArg("flags", flags)};
    });
    // A skipped call still needs a list to refer to, so it gets an emptied one.
    return RefillWindowList(Self(), !o.Skip());
  }
};

// A set keeps its own reference to each element it receives until emptied.
template <class B>
class SetLike : public Facet<B> {
 public:
  // One entry for each Hold that was accepted: an element added twice is here twice and is
  // released twice.
  std::vector<QORPathElement*> holds;
};

class SelectionSetIdentity final : public SetLike<QORCSO> {
 public:
  HRESULT Empty(int notify) override {
    Outcome o = Enter("Empty", [&] { return ArgList{IntArg("notify", notify)}; });
    if (o.Skip()) return o.hr;
    // Counts calls, so emptying a set that holds nothing still adds one.
    ++Self().record.emptied;
    ReleaseSetHolds(Self());
    return o.Result(S_OK);
  }
  HRESULT AddElement(QORPathElement* element, int notify) override {
    Outcome o = Enter("AddElement", [&] {
      return ArgList{PathArg("element", element), IntArg("notify", notify)};
    });
    // Comes before the skip and null tests, so skipped calls and null elements reach Note too.
    Internals::Note(o, [&] { return ArgList{PathIdArg("element", element)}; });
    if (o.Skip()) return o.hr;
    if (element == nullptr) return E_INVALIDARG;
    if (Self().GetWorld().RecordingSets()) {
      MakeRoom(Self().record.received, Self().GetWorld());
      Self().record.received.push_back(Received{NameViewsOf(*element), notify, PathIdOf(element)});
    }
    // Outside the recording test: the set keeps its reference whether or not the world records
    // what sets receive.
    Hold(Self(), element);
    return o.Result(S_OK);
  }
  HRESULT DispatchChange() override {
    Outcome o = Enter("DispatchChange");
    if (o.Skip()) return o.hr;
    // Only counts the call; what the set holds stays as it is.
    ++Self().record.dispatched;
    return o.Result(S_OK);
  }
};

class HighlightSetIdentity final : public SetLike<QORHSO> {
 public:
  HRESULT AddToHighlight(QORPathElement* element) override {
    Outcome o = Enter("AddToHighlight", [&] { return ArgList{PathArg("element", element)}; });
    Internals::Note(o, [&] { return ArgList{PathIdArg("element", element)}; });
    if (o.Skip()) return o.hr;
    if (element == nullptr) return E_INVALIDARG;
    if (Self().GetWorld().RecordingSets()) {
      MakeRoom(Self().record.received, Self().GetWorld());
      // The -1 fills the place where AddElement stores notify, an argument this method does not
      // have.
      Self().record.received.push_back(Received{NameViewsOf(*element), -1, PathIdOf(element)});
    }
    Hold(Self(), element);
    return o.Result(S_OK);
  }
  HRESULT EmptyHighlight() override {
    Outcome o = Enter("EmptyHighlight");
    if (o.Skip()) return o.hr;
    ++Self().record.emptied;
    ReleaseSetHolds(Self());
    return o.Result(S_OK);
  }
};

}  // namespace

// WindowList and Holds cast an identity by the object's kind without a further check, so a kind
// given another class here must be changed there as well.
std::unique_ptr<FacetBase> MakeFrameIdentity(Object& owner) {
  switch (owner.GetKind()) {
    case Kind::Plain:
      return nullptr;
    case Kind::Editor:
      return MakeFacetOf<EditorIdentity>(owner);
    case Kind::ObjectEditor:
      return MakeFacetOf<ObjectEditorIdentity>(owner);
    case Kind::Window:
      return MakeFacetOf<WindowIdentity>(owner);
    case Kind::Layout:
      return MakeFacetOf<LayoutIdentity>(owner);
    case Kind::SelectionSet:
      return MakeFacetOf<SelectionSetIdentity>(owner);
    case Kind::HighlightSet:
      return MakeFacetOf<HighlightSetIdentity>(owner);
  }
  return nullptr;
}

const QORMetaClass* MetaOf(Kind kind) {
  switch (kind) {
    case Kind::Plain:
      return &kBaseMeta;
    case Kind::Editor:
      return &kEditorMeta;
    case Kind::ObjectEditor:
      return &kObjectEditorMeta;
    case Kind::Window:
      return &kWindowMeta;
    case Kind::Layout:
      return &kLayoutMeta;
    case Kind::SelectionSet:
      return &kCsoMeta;
    case Kind::HighlightSet:
      return &kHsoMeta;
  }
  return &kBaseMeta;
}

QORListPtrQORFrmWindow& WindowList(Object& layout) {
  if (layout.GetKind() != Kind::Layout) {
    throw std::invalid_argument("qorsim: '" + layout.Name() + "' is not a layout");
  }
  // The kind test above makes this cast valid. The reference is to the pointer itself, so the list
  // made below stays in the identity.
  std::unique_ptr<QORListPtrQORFrmWindow>& list =
      static_cast<LayoutIdentity&>(*Internals::Identity(layout)).windowList;
  if (!list) {
    HostOwned host;
    list = std::make_unique<QORListPtrQORFrmWindow>(0);
  }
  return *list;
}

QORListPtrQORFrmWindow& RefillWindowList(Object& layout, bool withWindows) {
  QORListPtrQORFrmWindow& list = WindowList(layout);
  // Clears before looking at withWindows. With windows A and B, a second call would otherwise give
  // A, B, A, B, and a skipped one would still show A and B.
  list.RemoveAll(1);
  if (withWindows) {
    for (Object* w : layout.windows) {
      list.Append(static_cast<QORFrmWindow*>(LendIdentityOf(w, Kind::Window, Kind::Window)));
    }
  }
  return list;
}

void Hold(Object& set, QORPathElement* p) {
  PathImpl* d = Impl(p);
  // A zombie is neither counted nor stored, so emptying the set later does not release it. Without
  // a world the refusal goes unreported.
  if (d->zombie) {
    if (d->world) {
      d->world->audit.Violation("path element " + PathText(p) + " given to '" + set.Name() +
                                "' after its last release");
    }
    return;
  }
  ++d->internal;
  if (std::vector<QORPathElement*>* holds = Holds(set)) {
    MakeRoom(*holds, set.GetWorld());
    holds->push_back(p);
  }
}

// Null for a kind that holds no elements, which lets DropHolds pass over such objects.
std::vector<QORPathElement*>* Holds(Object& set) {
  switch (set.GetKind()) {
    case Kind::SelectionSet:
      return &static_cast<SelectionSetIdentity&>(*Internals::Identity(set)).holds;
    case Kind::HighlightSet:
      return &static_cast<HighlightSetIdentity&>(*Internals::Identity(set)).holds;
    default:
      return nullptr;
  }
}

// Takes p out of every set in the world without lowering its count, and returns the names of the
// sets that had it. If 'S' held p twice and 'H' once, the result is 'S', 'H', each named once.
std::string Internals::DropHolds(World::State& s, const QORPathElement* p) {
  std::string holders;
  for (const auto& o : s.world->m_objects) {
    std::vector<QORPathElement*>* holds = Holds(*o);
    if (holds == nullptr) continue;
    const std::size_t before = holds->size();
    holds->erase(std::remove(holds->begin(), holds->end(), p), holds->end());
    if (holds->size() != before) holders += (holders.empty() ? "'" : ", '") + o->Name() + "'";
  }
  return holders;
}

void ReleaseSetHolds(Object& set) {
  std::vector<QORPathElement*> holds;
  // Swapped out first, so the set is already empty while Unhold runs and nothing that sets off can
  // change the vector being walked.
  if (std::vector<QORPathElement*>* held = Holds(set)) holds.swap(*held);
  for (QORPathElement* p : holds) Unhold(p);
}

}  // namespace qorsim

using qorsim::Internals;
using qorsim::Kind;
using qorsim::Outcome;
using qorsim::World;

QORFrmEditor* QORFrmEditor::GetCurrentEditor() {
  Outcome o = qorsim::EnterStatic("QORFrmEditor", "GetCurrentEditor");
  World* w = Internals::Current();
  // Tested after EnterStatic, so the call is entered even when there is no current world.
  if (o.Skip() || w == nullptr) return nullptr;
  return static_cast<QORFrmEditor*>(
      qorsim::LendIdentityOf(w->CurrentEditor(), Kind::Editor, Kind::ObjectEditor));
}
// The meta classes are in an unnamed namespace, so these definitions have to stay in the same
// source file.
const QORMetaClass* QORFrmEditor::MetaObject() { return &qorsim::kEditorMeta; }
const QORMetaClass* QORFrmObjectEditor::MetaObject() { return &qorsim::kObjectEditorMeta; }

QORFrmLayout* QORFrmLayout::GetCurrentLayout() {
  Outcome o = qorsim::EnterStatic("QORFrmLayout", "GetCurrentLayout");
  World* w = Internals::Current();
  if (o.Skip() || w == nullptr) return nullptr;
  return static_cast<QORFrmLayout*>(
      qorsim::LendIdentityOf(w->CurrentLayout(), Kind::Layout, Kind::Layout));
}
