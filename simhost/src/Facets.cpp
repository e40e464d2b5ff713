// The interfaces of simulated objects. Each facet answers from its owner's
// fields; every call goes through Enter, which journals it, checks that the
// caller may still call through this pointer and applies scripted faults.
#include <string>
#include <type_traits>
#include <utility>

#include "Internals.h"

namespace qorsim {
namespace {

// Implements the interfaces through which client code sees simulated objects. MakeFacet and
// MakeIdentity pick a class for an interface or an object kind, and the Facet template gives it
// counting and queries through the audit. An operation typically enters the journal first, notes
// its out argument before overwriting it, returns early if a fault applies, and then answers from
// the owner's fields or records the call there. HandOutTo and AppendAll carry the common endings,
// so fault handling stays alike across the interfaces.
std::string OutText(const void* p);

// Joins one platform interface with the audit's bookkeeping. Counts belong to the facet and not to
// the object, so a reference taken through one interface and given back through another shows up
// as a mismatch on both.
template <class T>
class Facet : public T, public FacetBase {
 public:
  QORBaseUnknown* Base() override { return static_cast<QORBaseUnknown*>(static_cast<T*>(this)); }
  // The pointer is converted to T before it becomes void, because callers such as HandOutTo cast
  // it back to that interface type. Converting `this` directly would tie the result to the layout
  // of the derived class.
  void* Interface() override { return static_cast<void*>(static_cast<T*>(this)); }

  HRESULT QueryInterface(const IID& iid, void** out) override {
    // Entered before the null test, so a call with a null out pointer is journalled too.
    Outcome o = EnterQuery(iid);
    if (out == nullptr) return E_POINTER;
    // Has to read the old value before it is overwritten: the journal shows whether the caller
    // passed in a pointer that was still set.
    Internals::Note(o, Kv("out", OutText(*out)));
    // From here on the work is the host's, so a reference counted for the caller is not judged as
    // a call by the client.
    InHostCall serving;
    // A skipped query clears the out pointer whatever the fault kind, unlike HandOutTo, which
    // leaves it alone for most of them.
    if (o.Skip()) {
      *out = nullptr;
      return o.hr;
    }
    void* p = Internals::HandOutIid(this->owner, iid);
    *out = p;
    return o.Result(p ? S_OK : E_NOINTERFACE);
  }
  // Queries by class name are not simulated. They clear the result and fail without a journal
  // entry.
  HRESULT QueryInterface(const char*, void** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  unsigned long AddRef() override { return Internals::AddRef(*this); }
  unsigned long Release() override { return Internals::Release(*this); }
  const QORMetaClass* GetMetaObject() const override {
    return Internals::MetaOf(this->owner->GetKind());
  }

 protected:
  template <class A>
  Outcome Enter(const char* op, A&& args) {
    return Internals::Enter(this, nullptr, op, args);
  }
  Outcome Enter(const char* op) {
    return Internals::Enter(this, nullptr, op, [] { return std::string(); });
  }
  // Returns without going through Enter, so calls to reserved slots leave no journal entry and
  // cannot be given scripted faults.
  HRESULT Reserved() { return E_NOTIMPL; }
  // The per-item check sees which interface a query asks for.
  Outcome EnterQuery(const IID& iid) {
    World::State* s = Internals::CurrentState();
    // Points at the caller's argument and is therefore set only while Enter runs. Clearing it
    // afterwards keeps a later operation from being taken for a query for this interface.
    if (s) s->queriedIid = &iid;
    Outcome o = Enter("QueryInterface", [&] { return Kv("iid", IidName(iid)); });
    if (s) s->queriedIid = nullptr;
    return o;
  }
  Object& Self() const { return *this->owner; }
};

// Serves an operation that appends referenced pointers to a typed list.
template <class List>
HRESULT AppendAll(const Outcome& o, List& list, const std::vector<Object*>& objects, Iface iface) {
  // A fault leaves the list as the caller passed it; entries already there are not removed in
  // either case.
  if (o.Skip()) return o.hr;
  for (Object* obj : objects) {
    using T = std::remove_pointer_t<decltype(std::as_const(list)[1])>;
    // A null result is appended as a null entry, so the list grows by one for each object and
    // positions still match the source vector.
    T* handed = static_cast<T*>(Internals::HandOut(obj, iface));
    // A list that cannot grow does not get the reference: it is given back.
    try {
      list.Append(handed);
    } catch (...) {
      if (handed) handed->Release();
      throw;
    }
  }
  return o.Result(S_OK);
}

// Serves an operation that hands out one referenced pointer; `none` is the
// result when there is nothing to hand out.
template <class T>
HRESULT HandOutTo(const Outcome& o, T*& out, Object* obj, Iface iface, HRESULT none = E_FAIL) {
  // A fault leaves the caller's variable untouched, which lets a test see whether stale contents
  // are used. Only SucceedEmpty clears it.
  if (o.Skip()) {
    if (o.kind == FaultKind::SucceedEmpty) out = nullptr;
    return o.hr;
  }
  void* p = Internals::HandOut(obj, iface);
  out = static_cast<T*>(p);
  // With the default, finding nothing is E_FAIL, as for a component without an adpType. The
  // GetReference operations pass S_OK instead, so there a null pointer comes back with success.
  return o.Result(p ? S_OK : none);
}

std::string NameOrNull(const QORBaseUnknown* p) { return p ? Internals::NameOf(p) : "<null>"; }

std::string OutText(const void* p) { return p ? "set" : "null"; }

// Called before AppendAll, so the size it shows is the number of entries the caller's list already
// had.
template <class List>
std::string ListText(const List& list) {
  return Kv("list", Internals::ListIdText(&QORPlatformAccess::Raw(list))) + ", " +
         Kv("size", list.Size());
}

// Elements A and B give "[A/B]", an empty chain gives "[]" and a null element "<null>".
std::string ChainText(const QORPathElement* p) {
  if (p == nullptr) return "<null>";
  std::string out;
  for (const std::string& n : Internals::NamesOf(*p)) out += (out.empty() ? "" : "/") + n;
  return "[" + out + "]";
}

// ---- identities

class PlainIdentity final : public Facet<QORBaseUnknown> {};

// Shared by both editor identities, so the selection and highlight sets are reached in the same
// way whether or not an object is being edited.
template <class B>
class EditorLike : public Facet<B> {
 public:
  QORCSO* GetCSO() override {
    Outcome o = this->Enter("GetCSO");
    if (o.Skip()) return nullptr;
    // The cast fits only the identity facet of a selection set, which is why the wanted kind is
    // passed along with the object.
    return static_cast<QORCSO*>(Internals::LendIdentityOf(this->Self().selectionSet,
                                                          Kind::SelectionSet, Kind::SelectionSet));
  }
  QORHSO* GetHSO() override {
    Outcome o = this->Enter("GetHSO");
    if (o.Skip()) return nullptr;
    return static_cast<QORHSO*>(Internals::LendIdentityOf(this->Self().highlightSet,
                                                          Kind::HighlightSet, Kind::HighlightSet));
  }
};

class EditorIdentity final : public EditorLike<QORFrmEditor> {};

class ObjectEditorIdentity final : public EditorLike<QORFrmObjectEditor> {
 public:
  QORBaseUnknown* GetEditedObject() override {
    Outcome o = Enter("GetEditedObject");
    if (o.Skip()) return nullptr;
    return Internals::LendIdentity(Self().editedObject);
  }
};

class WindowIdentity final : public Facet<QORFrmWindow> {
 public:
  QORFrmEditor* GetEditor() override {
    Outcome o = Enter("GetEditor");
    if (o.Skip()) return nullptr;
    // A window may show either kind of editor, so both are named here.
    return static_cast<QORFrmEditor*>(
        Internals::LendIdentityOf(Self().windowEditor, Kind::Editor, Kind::ObjectEditor));
  }
};

class LayoutIdentity final : public Facet<QORFrmLayout> {
 public:
  const QORListPtrQORFrmWindow& GetWindowList(int kind, int flags) override {
    Outcome o =
        Enter("GetWindowList", [&] { return Kv("kind", kind) + ", " + Kv("flags", flags); });
    // The operation returns a reference and has no way to return nothing. A fault is therefore
    // passed on as a flag instead of ending the call early.
    return Internals::RefillWindowList(Self(), !o.Skip());
  }
};

class SelectionSetIdentity final : public Facet<QORCSO> {
 public:
  HRESULT Empty(int notify) override {
    Outcome o = Enter("Empty", [&] { return Kv("notify", notify); });
    if (o.Skip()) return o.hr;
    ++Self().record.emptied;
    // Gives back what AddElement took through Hold. A fault returns earlier, so neither the holds
    // nor the counter change then.
    Internals::ReleaseSetHolds(Self());
    return o.Result(S_OK);
  }
  HRESULT AddElement(QORPathElement* element, int notify) override {
    Outcome o = Enter("AddElement", [&] {
      return Kv("element", ChainText(element)) + ", " + Kv("notify", notify);
    });
    Internals::Note(o, Kv("element", Internals::PathIdText(element)));
    if (o.Skip()) return o.hr;
    // Tested after Enter, so a null element is journalled before it is refused, and it is neither
    // recorded nor held.
    if (element == nullptr) return E_INVALIDARG;
    // Recording can be turned off, for instance when many elements are added, but the hold below
    // is taken either way, so lifetimes do not depend on it.
    if (Self().GetWorld().RecordingSets()) {
      // Stores names and an id instead of the element, so the record can still be read after the
      // element is gone.
      Self().record.received.push_back(
          Received{Internals::NamesOf(*element), notify, Internals::PathIdOf(element)});
    }
    Internals::Hold(Self(), element);
    return o.Result(S_OK);
  }
  HRESULT DispatchChange() override {
    Outcome o = Enter("DispatchChange");
    if (o.Skip()) return o.hr;
    ++Self().record.dispatched;
    return o.Result(S_OK);
  }
};

class HighlightSetIdentity final : public Facet<QORHSO> {
 public:
  HRESULT AddToHighlight(QORPathElement* element) override {
    Outcome o = Enter("AddToHighlight", [&] { return Kv("element", ChainText(element)); });
    Internals::Note(o, Kv("element", Internals::PathIdText(element)));
    if (o.Skip()) return o.hr;
    if (element == nullptr) return E_INVALIDARG;
    if (Self().GetWorld().RecordingSets()) {
      Self().record.received.push_back(
          Received{Internals::NamesOf(*element), -1, Internals::PathIdOf(element)});
    }
    Internals::Hold(Self(), element);
    return o.Result(S_OK);
  }
  HRESULT EmptyHighlight() override {
    Outcome o = Enter("EmptyHighlight");
    if (o.Skip()) return o.hr;
    ++Self().record.emptied;
    Internals::ReleaseSetHolds(Self());
    return o.Result(S_OK);
  }
};

// ---- PLM navigation

class ComponentFacet final : public Facet<QORIPLMComponent> {
 public:
  HRESULT ReservedComponentSlot1() override { return Reserved(); }
  HRESULT GetAdpType(QORIAdpType*& out) override {
    Outcome o = Enter("GetAdpType");
    Internals::Note(o, Kv("out", OutText(out)));
    return HandOutTo(o, out, Self().adpType, Iface::AdpType);
  }
};

class ComponentsSetFacet final : public Facet<QORIPLMComponentsSet> {
 public:
  HRESULT GetComponents(QORListPtrQORIPLMComponent& list) override {
    Outcome o = Enter("GetComponents");
    Internals::Note(o, ListText(list));
    return AppendAll(o, list, Self().components, Iface::PLMComponent);
  }
};

// Looks for the list kept for this root, then for the one kept under null, which serves as the
// default. With lists for R1 and for null, R1 gets its own and R2 gets the default. The empty
// vector is static because a reference to it is returned.
const std::vector<Object*>& OccurrencesUnder(Object& self, const QORBaseUnknown* root) {
  static const std::vector<Object*> none;
  const Object* key = Internals::OwnerOf(root);
  auto it = self.occurrences.find(key);
  if (it == self.occurrences.end()) it = self.occurrences.find(nullptr);
  return it == self.occurrences.end() ? none : it->second;
}

class NavReferenceFacet final : public Facet<QORIPLMNavReference> {
 public:
  HRESULT ReservedReferenceSlot1() override { return Reserved(); }
  HRESULT ListInstances(QORListPtrQORIPLMNavInstance& list) override {
    Outcome o = Enter("ListInstances");
    Internals::Note(o, ListText(list));
    return AppendAll(o, list, Self().instances, Iface::PLMNavInstance);
  }
  HRESULT ListOccurrences(QORBaseUnknown* root, QORListPtrQORIPLMNavOccurrence& list) override {
    // Placed before Enter, so a root whose last reference is gone is reported even when a scripted
    // fault then skips the call.
    Internals::CheckArgument("ListOccurrences", "root", root);
    Outcome o = Enter("ListOccurrences", [&] { return Kv("root", NameOrNull(root)); });
    Internals::Note(o, ListText(list));
    return AppendAll(o, list, OccurrencesUnder(Self(), root), Iface::PLMNavOccurrence);
  }
};

class NavInstanceFacet final : public Facet<QORIPLMNavInstance> {
 public:
  HRESULT ReservedInstanceSlot1() override { return Reserved(); }
  HRESULT GetReference(QORIPLMNavReference*& out) override {
    Outcome o = Enter("GetReference");
    Internals::Note(o, Kv("out", OutText(out)));
    // An instance without a reference is a valid answer: the call succeeds and sets the pointer to
    // null.
    return HandOutTo(o, out, Self().reference, Iface::PLMNavReference, S_OK);
  }
  HRESULT ListOccurrences(QORBaseUnknown* root, QORListPtrQORIPLMNavOccurrence& list) override {
    Internals::CheckArgument("ListOccurrences", "root", root);
    Outcome o = Enter("ListOccurrences", [&] { return Kv("root", NameOrNull(root)); });
    Internals::Note(o, ListText(list));
    return AppendAll(o, list, OccurrencesUnder(Self(), root), Iface::PLMNavOccurrence);
  }
};

class NavRepReferenceFacet final : public Facet<QORIPLMNavRepReference> {
 public:
  HRESULT ListRepInstances(QORListPtrQORIPLMNavRepInstance& list) override {
    Outcome o = Enter("ListRepInstances");
    Internals::Note(o, ListText(list));
    return AppendAll(o, list, Self().repInstances, Iface::PLMNavRepInstance);
  }
};

class NavRepInstanceFacet final : public Facet<QORIPLMNavRepInstance> {
 public:
  HRESULT GetAggregatingObject(QORBaseUnknown*& out) override {
    Outcome o = Enter("GetAggregatingObject");
    Internals::Note(o, Kv("out", OutText(out)));
    // Hands out an identity and not a named interface, so HandOutTo does not fit; the same fault
    // rules are repeated by hand.
    if (o.Skip()) {
      if (o.kind == FaultKind::SucceedEmpty) out = nullptr;
      return o.hr;
    }
    QORBaseUnknown* p = Internals::HandOutIdentity(Self().aggregating);
    out = p;
    return o.Result(p ? S_OK : E_FAIL);
  }
  HRESULT GetReference(QORIPLMNavRepReference*& out) override {
    Outcome o = Enter("GetReference");
    Internals::Note(o, Kv("out", OutText(out)));
    return HandOutTo(o, out, Self().reference, Iface::PLMNavRepReference, S_OK);
  }
};

class OccurrenceFacet final : public Facet<QORIPLMNavOccurrence> {};
class LinkableFacet final : public Facet<QORILinkableObject> {};
class AdpTypeFacet final : public Facet<QORIAdpType> {};
class TypeFacet final : public Facet<QORIType> {};

class PortFacet final : public Facet<QORIPLMPort> {
 public:
  HRESULT ReservedPortSlot1() override { return Reserved(); }
  HRESULT ReservedPortSlot2() override { return Reserved(); }
  HRESULT GetLinkableObject(QORILinkableObject_var& out) override {
    Outcome o = Enter("GetLinkableObject");
    Internals::Note(o, Kv("out", !out ? "empty" : "set"));
    if (o.Skip()) return o.hr;
    // Assigning to the smart pointer changes reference counts through the facets, and that traffic
    // belongs to the host.
    InHostCall serving;
    Object* l = Self().linkable;
    // Both a missing target and one that does not offer the interface fail before the assignment,
    // so the caller's smart pointer keeps its old contents.
    if (l == nullptr || !l->Offers(Iface::LinkableObject)) return o.Result(E_FAIL);
    // The smart pointer is given the object's identity, not its LinkableObject facet.
    out = static_cast<QORBaseUnknown*>(Internals::Identity(*l)->Base());
    return o.Result(S_OK);
  }
  HRESULT GetOwner(QORBaseUnknown_var& out) override {
    Outcome o = Enter("GetOwner");
    Internals::Note(o, Kv("out", !out ? "empty" : "set"));
    if (o.Skip()) return o.hr;
    InHostCall serving;
    Object* w = Self().owner;
    // Unlike the linkable object, the owner only has to exist, since its plain identity is what is
    // returned.
    if (w == nullptr) return o.Result(E_FAIL);
    out = Internals::Identity(*w)->Base();
    return o.Result(S_OK);
  }
};

// ---- product structure

HRESULT ReferenceAs(const Outcome& o, Object& self, void** out, const IID& iid) {
  // A null out pointer is refused before the fault is looked at, so E_POINTER wins over a scripted
  // result.
  if (out == nullptr) return E_POINTER;
  if (o.Skip()) {
    if (o.kind == FaultKind::SucceedEmpty) *out = nullptr;
    return o.hr;
  }
  Object* ref = self.productReference;
  // Without a reference, or with one that lacks the requested interface, the caller gets null and
  // E_FAIL.
  void* p = Internals::HandOutIid(ref, iid);
  // A reference handed out anew walks its paths from the start.
  if (p && ref) Internals::PathCursor(*ref) = 0;
  *out = p;
  return o.Result(p ? S_OK : E_FAIL);
}

class PrdObjectFacet final : public Facet<QORIPrdObject> {
 public:
  HRESULT ReservedPrdObjectSlot1() override { return Reserved(); }
  HRESULT ReservedPrdObjectSlot2() override { return Reserved(); }
  HRESULT GetReferenceAs(void** out, const IID& iid) override {
    Outcome o = Enter("GetReferenceAs", [&] { return Kv("iid", IidName(iid)); });
    // The journal note reads *out, so it is left out for a null pointer, which ReferenceAs then
    // refuses.
    if (out) Internals::Note(o, Kv("out", OutText(*out)));
    return ReferenceAs(o, Self(), out, iid);
  }
};

class PrdInstanceFacet final : public Facet<QORIPrdInstance> {
 public:
  HRESULT ReservedPrdInstanceSlot1() override { return Reserved(); }
  HRESULT ReservedPrdInstanceSlot2() override { return Reserved(); }
  HRESULT GetReferenceAs(void** out, const IID& iid) override {
    Outcome o = Enter("GetReferenceAs", [&] { return Kv("iid", IidName(iid)); });
    if (out) Internals::Note(o, Kv("out", OutText(*out)));
    return ReferenceAs(o, Self(), out, iid);
  }
};

class InstanceFacet final : public Facet<QORIInstance> {
 public:
  HRESULT ReservedTypedInstanceSlot1() override { return Reserved(); }
  HRESULT ReservedTypedInstanceSlot2() override { return Reserved(); }
  HRESULT ReservedTypedInstanceSlot3() override { return Reserved(); }
  QORIType* GetType() override {
    Outcome o = Enter("GetType");
    if (o.Skip()) return nullptr;
    // Goes through HandOut, so the caller receives a reference to give back, in contrast to the
    // sets and editors above, which are lent.
    return static_cast<QORIType*>(Internals::HandOut(Self().instanceType, Iface::Type));
  }
};

// ---- paths

class BuildPathFacet final : public Facet<QORIBuildPath> {
 public:
  HRESULT BuildPathElement(QORPathElement* parent, QORPathElement*& out) override {
    // Checked before Enter, so a released parent is reported even if the call itself is skipped.
    Internals::CheckPathArgument("BuildPathElement", "parent", parent);
    Outcome o = Enter("BuildPathElement", [&] { return Kv("parent", ChainText(parent)); });
    Internals::Note(o,
                    Kv("parent", Internals::PathIdText(parent)) + ", " + Kv("out", OutText(out)));
    if (o.Skip()) {
      if (o.kind == FaultKind::SucceedEmpty) out = nullptr;
      return o.hr;
    }
    // The new chain is the parent's followed by this object's part. For parent [A/B], an object C
    // without a buildChain gives [A/B/C], and one whose buildChain is X, Y gives [A/B/X/Y]. A null
    // parent starts a chain of its own.
    std::vector<QORBaseUnknown*> chain;
    if (parent) chain = Internals::ChainOf(*parent);
    if (Self().buildChain.empty()) {
      chain.push_back(Internals::Identity(Self())->Base());
    } else {
      for (QORBaseUnknown* p : Internals::ChainOf(Self().buildChain)) chain.push_back(p);
    }
    out = Internals::NewPath(chain);
    // The new element's id exists only now, so it is added to the journal entry as a later note.
    Internals::Note(o, Kv("yields", Internals::PathIdText(out)));
    return o.Result(S_OK);
  }
};

class PathAccessFacet final : public Facet<QORIPathAccess> {
 public:
  QORPathElement* GetPathElement() override {
    Outcome o = Enter("GetPathElement");
    // An object without a chain gives null, the same answer as a fault. Otherwise a new element is
    // made at each call.
    if (o.Skip() || Self().pathChain.empty()) return nullptr;
    QORPathElement* p = Internals::NewPath(Internals::ChainOf(Self().pathChain));
    Internals::Note(o, Kv("yields", Internals::PathIdText(p)));
    return p;
  }
  HRESULT GetNextPath(QORIPathAccess*& out) override {
    Outcome o = Enter("GetNextPath");
    Internals::Note(o, Kv("out", OutText(out)));
    if (o.Skip()) {
      if (o.kind == FaultKind::SucceedEmpty) out = nullptr;
      return o.hr;
    }
    // The position belongs to the object, so pointers to the same object share it. With two next
    // paths, the calls give the first, the second and then E_FAIL, until ReferenceAs hands the
    // object out anew and resets it. A faulted call returns earlier and does not advance it.
    std::size_t& cursor = Internals::PathCursor(Self());
    if (cursor >= Self().nextPaths.size()) return o.Result(E_FAIL);
    Object* next = Self().nextPaths[cursor++];
    out = static_cast<QORIPathAccess*>(Internals::HandOut(next, Iface::PathAccess));
    return o.Result(S_OK);
  }
};

// ---- trees

class TreeNodeFacet final : public Facet<QORIImmUITreeNode> {
 public:
  QORListValQORBaseUnknown_var* GetChildren() override {
    Outcome o = Enter("GetChildren");
    // Null means that the node has no children list, which differs from a list without entries.
    if (o.Skip() || !Self().hasChildrenList) return nullptr;
    InHostCall serving;
    // Nothing here keeps the list, so the caller has to delete it; its destructor then releases
    // the children.
    auto* list = new QORListValQORBaseUnknown_var(0);
    for (Object* child : Self().children) {
      // A null child becomes an empty entry instead of being dropped, so positions agree with the
      // owner's children.
      list->Append(child ? QORBaseUnknown_var(Internals::Identity(*child)->Base())
                         : QORBaseUnknown_var());
    }
    Internals::Note(o, Kv("yields", Internals::ListIdText(&QORPlatformAccess::Raw(*list))));
    return list;
  }
};

class TreeNodePropertiesFacet final : public Facet<QORIImmUITreeNodeProperties> {
 public:
  HRESULT GetNodeType(int& out) override {
    Outcome o = Enter("GetNodeType");
    // On a fault the caller's variable keeps its previous value, even if the result code reports
    // success.
    if (o.Skip()) return o.hr;
    out = Self().nodeType;
    return o.Result(S_OK);
  }
};

// ---- editor-side interfaces

class ContentHighlightFacet final : public Facet<QORIContentHighlight> {
 public:
  HRESULT HighlightContent(QORListValQORBaseUnknown_var& components, int scope,
                           bool select) override {
    Outcome o = Enter("HighlightContent", [&] {
      return Kv("count", components.Size()) + ", " + Kv("scope", scope) + ", " +
             Kv("select", select ? "true" : "false");
    });
    Internals::Note(o, Kv("list", Internals::ListIdText(&QORPlatformAccess::Raw(components))));
    if (o.Skip()) return o.hr;
    ContentCall call;
    call.scope = scope;
    call.select = select;
    {
      // Each components[i] is a temporary smart pointer, and without the guard its counting would
      // be treated as done by the client.
      InHostCall serving;
      for (int i = 1; i <= components.Size(); ++i) {
        call.components.push_back(NameOrNull(components[i]));
      }
    }
    Self().contentCalls.push_back(std::move(call));
    return o.Result(S_OK);
  }
};

class XManagerFacet final : public Facet<QORIKeloXManager> {
 public:
  HRESULT HighlightPLMIDPaths(const QORRawCollPV& paths) override {
    Outcome o = Enter("HighlightPLMIDPaths", [&] { return Kv("count", paths.Size()); });
    Internals::Note(o, Kv("list", Internals::ListIdText(&paths)));
    if (o.Skip()) return o.hr;
    // The record is built up locally and stored at the end, so an exception while reading the
    // paths leaves no partial call behind.
    XManagerCall call;
    World& w = Self().GetWorld();
    for (int i = 1; i <= paths.Size(); ++i) {
      const auto* path = static_cast<const QORRawCollPV*>(paths[i]);
      std::vector<std::string> names;
      if (path == nullptr) {
        // A null path still takes one place in the record, so paths keep their positions.
        names.push_back("<null path>");
      } else {
        for (int j = 1; j <= path->Size(); ++j) {
          const auto* id = static_cast<const QORPLMID*>((*path)[j]);
          Object* e = id ? w.FindByKey(Internals::KeyOf(*id)) : nullptr;
          // Tells apart an absent identifier, one that resolves to an object and one whose key is
          // unknown in this world.
          names.push_back(id == nullptr ? "<null>" : e ? e->Name() : "<unknown>");
        }
      }
      call.paths.push_back(std::move(names));
    }
    Self().xManagerCalls.push_back(std::move(call));
    return o.Result(S_OK);
  }
};

// Fills in the owner after construction, so a facet class must not use Self() in its constructor.
template <class F>
std::unique_ptr<FacetBase> Make(Object& owner, const char* name) {
  auto f = std::make_unique<F>();
  f->owner = &owner;
  f->ifaceName = name;
  return f;
}

}  // namespace

// Maps an interface to the class that serves it. Offer uses the result without a null test, so a
// new Iface value needs its case here before an object can offer it.
std::unique_ptr<FacetBase> Internals::MakeFacet(Object& owner, Iface iface) {
  const char* n = IfaceName(iface);
  switch (iface) {
    case Iface::PLMComponent:
      return Make<ComponentFacet>(owner, n);
    case Iface::PLMComponentsSet:
      return Make<ComponentsSetFacet>(owner, n);
    case Iface::PLMNavReference:
      return Make<NavReferenceFacet>(owner, n);
    case Iface::PLMNavInstance:
      return Make<NavInstanceFacet>(owner, n);
    case Iface::PLMNavRepReference:
      return Make<NavRepReferenceFacet>(owner, n);
    case Iface::PLMNavRepInstance:
      return Make<NavRepInstanceFacet>(owner, n);
    case Iface::PLMNavOccurrence:
      return Make<OccurrenceFacet>(owner, n);
    case Iface::PLMPort:
      return Make<PortFacet>(owner, n);
    case Iface::LinkableObject:
      return Make<LinkableFacet>(owner, n);
    case Iface::PrdObject:
      return Make<PrdObjectFacet>(owner, n);
    case Iface::PrdInstance:
      return Make<PrdInstanceFacet>(owner, n);
    case Iface::Instance:
      return Make<InstanceFacet>(owner, n);
    case Iface::AdpType:
      return Make<AdpTypeFacet>(owner, n);
    case Iface::Type:
      return Make<TypeFacet>(owner, n);
    case Iface::BuildPath:
      return Make<BuildPathFacet>(owner, n);
    case Iface::PathAccess:
      return Make<PathAccessFacet>(owner, n);
    case Iface::TreeNode:
      return Make<TreeNodeFacet>(owner, n);
    case Iface::TreeNodeProperties:
      return Make<TreeNodePropertiesFacet>(owner, n);
    case Iface::ContentHighlight:
      return Make<ContentHighlightFacet>(owner, n);
    case Iface::KeloXManager:
      return Make<XManagerFacet>(owner, n);
  }
  // Reached only for a value outside the listed interfaces.
  return nullptr;
}

// The kind chosen in World::Add fixes the identity's class for good. The casts in GetCSO, GetHSO
// and GetEditor depend on this mapping, so a changed class here has to keep implementing the
// interface they expect.
std::unique_ptr<FacetBase> Internals::MakeIdentity(Object& owner) {
  switch (owner.GetKind()) {
    case Kind::Plain:
      return Make<PlainIdentity>(owner, "QORBaseUnknown");
    case Kind::Editor:
      return Make<EditorIdentity>(owner, "QORFrmEditor");
    case Kind::ObjectEditor:
      return Make<ObjectEditorIdentity>(owner, "QORFrmObjectEditor");
    case Kind::Window:
      return Make<WindowIdentity>(owner, "QORFrmWindow");
    case Kind::Layout:
      return Make<LayoutIdentity>(owner, "QORFrmLayout");
    case Kind::SelectionSet:
      return Make<SelectionSetIdentity>(owner, "QORCSO");
    case Kind::HighlightSet:
      return Make<HighlightSetIdentity>(owner, "QORHSO");
  }
  return nullptr;
}

}  // namespace qorsim
