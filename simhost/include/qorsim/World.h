// The simulated host: a world of PLM entities, editors and sets that plays the
// host platform for tests, tools and benchmarks.
//
// A World binds itself to the thread that makes it; every platform call made
// on that thread is served by it. It journals the calls, counts the references
// handed out per interface, and fails calls on request.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "QORPlatform.h"

#if defined(_WIN32)
#if defined(QOR_PLATFORM_BUILD)
#define QORSIM_API __declspec(dllexport)
#else
#define QORSIM_API __declspec(dllimport)
#endif
#else
#define QORSIM_API __attribute__((visibility("default")))
#endif

namespace qorsim {

class World;
class Object;
class CallJournal;
struct FacetBase;
class Arena;

// How a scripted fault changes one platform call.
enum class FaultKind {
  // The call fails with the chosen result and hands out nothing.
  Fail,
  // The call does its work (and hands out its object) but returns the chosen
  // failure: the caller still owns what came back.
  FailWithObject,
  // The call succeeds with the chosen result but hands out nothing and
  // changes nothing.
  SucceedEmpty,
  // The call does its work and returns the chosen success instead of S_OK.
  ReturnSuccess,
  // The call raises InjectedFault.
  Throw,
};

// Raised by a call scripted with FaultKind::Throw.
struct QORSIM_API InjectedFault : std::exception {
  const char* what() const noexcept override { return "injected platform fault"; }
};

// One argument of a journaled call, or one fact of its detail, as data: its
// name, what kind of value it is, and the value.
struct Arg {
  enum class Type : std::uint8_t {
    Name,         // an object's name (`text`), or what the host calls a value
                  // it does not name ("<object>"); null: none given
    Text,         // text passed as it is (an interface's or a class's name, a
                  // file name...); null: none given
    Integer,      // `number`
    Boolean,      // `number`: 0 or 1
    Identifier,   // an identifier: `number` its key (0: the null identifier),
                  // `text` its entity's name (empty: no entity of that key)
    ComponentId,  // a component id: `text` its entity's name, empty for none
    Path,         // a path element: `text` its objects' names, top first, joined
                  // by "/" ("<null>" for a null entry); null: no element
    Chain,        // the same names, of an element that is there
    PathId,       // a path element's identity (World::PathId); null: none
    ListId,       // a collection's identity; `number` 0: one the world does not track
    ValueId,      // a value object's identity; `number` 0: one it does not track
    Pointer,      // whether an out pointer held something when passed; null: it did not
    Filled,       // whether an out value held something; null: it did not
  };
  const char* name = "";  // static text
  Type type = Type::Text;
  bool null = false;
  long long number = 0;
  std::string text;

  // The same argument: its name, kind and value.
  friend bool operator==(const Arg& a, const Arg& b) {
    return std::string_view(a.name) == b.name && a.type == b.type && a.null == b.null &&
           a.number == b.number && a.text == b.text;
  }
  friend bool operator!=(const Arg& a, const Arg& b) { return !(a == b); }

  // The value as the journal writes it.
  std::string Value() const {
    switch (type) {
      case Type::Name:
      case Type::Text:
        return null ? "<null>" : text;
      case Type::Integer:
        return std::to_string(number);
      case Type::Boolean:
        return number != 0 ? "true" : "false";
      case Type::Identifier:
        if (number == 0) return "<null id>";
        return text.empty() ? "<unknown id " + std::to_string(number) + ">" : text;
      case Type::ComponentId:
        return text.empty() ? "<empty>" : text;
      case Type::Path:
        return null ? "<null>" : "[" + text + "]";
      case Type::Chain:
        return text;
      case Type::PathId:
        return null ? "<null>" : "#" + std::to_string(number);
      case Type::ListId:
        return number == 0 ? "<untracked>" : "L" + std::to_string(number);
      case Type::ValueId:
        return number == 0 ? "<untracked>" : "V" + std::to_string(number);
      case Type::Pointer:
        return null ? "null" : "set";
      case Type::Filled:
        return null ? "empty" : "set";
    }
    return text;
  }
  // "name=value".
  std::string Text() const { return std::string(name) + "=" + Value(); }
};

// Arguments as the journal writes them: "name=value, ...".
inline std::string ArgsText(const std::vector<Arg>& args) {
  std::string out;
  for (const Arg& a : args) {
    if (!out.empty()) out += ", ";
    out += a.Text();
  }
  return out;
}

// One platform call as the journal saw it.
struct Call {
  std::string target;     // name of the object called, or the class of a static
  std::string op;         // operation name
  std::vector<Arg> args;  // its arguments, in order
  // The interface the call went through (QORIPLMNavInstance, QORFrmEditor,
  // QORPathElement...), or the class of a static operation.
  std::string iface;
  // The identity of the path element called, 0 for any other call.
  long element = 0;
  // What the arguments do not show: the identities of path elements and
  // lists passed or yielded, and whether each out parameter was empty when
  // passed.
  std::vector<Arg> detail;
  // What the call returned, for a call that returns a result (set as it
  // returns; a call that a fault stopped shows the fault's result instead).
  std::optional<HRESULT> result;
  // A scripted fault that changed the call: which (its number among the
  // faults scripted since the last ClearFaults, in order; -1 for FailCall),
  // how, and the result it gave.
  struct Fault {
    int rule = -1;
    FaultKind kind = FaultKind::Fail;
    HRESULT hr = S_OK;
  };
  std::optional<Fault> fault;

  // The first argument of that name; null when none.
  const Arg* Find(std::string_view name) const {
    for (const Arg& a : args) {
      if (name == a.name) return &a;
    }
    return nullptr;
  }
  std::string ArgsText() const { return qorsim::ArgsText(args); }
  std::string DetailText() const { return qorsim::ArgsText(detail); }
  std::string Text() const { return target + "." + op + "(" + ArgsText() + ")"; }
  // Text() with the interface, the element called and the detail.
  std::string Detailed() const {
    std::string out = Text() + " via " + iface;
    if (element != 0) out += " on #" + std::to_string(element);
    if (!detail.empty()) out += " {" + DetailText() + "}";
    return out;
  }
};

// The names of a received path's objects, top first. Two are kept in place
// (most paths of a large tree are a root and its child), a longer chain in a
// block of its own. Reads as a vector of string_view: size, indexing, front,
// back, iteration.
class QORSIM_API NameChain {
 public:
  using value_type = std::string_view;
  using size_type = std::size_t;
  using reference = const std::string_view&;
  using const_reference = const std::string_view&;
  using iterator = const std::string_view*;
  using const_iterator = const std::string_view*;

  NameChain() = default;
  NameChain(const std::vector<std::string_view>& names) {  // NOLINT: reads as the vector
    Assign(names.data(), names.size());
  }
  NameChain(const NameChain& other) { Assign(other.begin(), other.size()); }
  NameChain(NameChain&& other) noexcept : m_store(other.m_store), m_size(other.m_size) {
    other.m_size = 0;
  }
  NameChain& operator=(NameChain other) noexcept {
    std::swap(m_store, other.m_store);
    std::swap(m_size, other.m_size);
    return *this;
  }
  ~NameChain() {
    if (m_size > kInPlace) std::allocator<std::string_view>().deallocate(m_store.many, m_size);
  }

  size_type size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const_iterator begin() const { return m_size > kInPlace ? m_store.many : m_store.two; }
  const_iterator end() const { return begin() + m_size; }
  const_reference operator[](size_type i) const { return begin()[i]; }
  const_reference front() const { return begin()[0]; }
  const_reference back() const { return begin()[m_size - 1]; }

 private:
  static constexpr std::size_t kInPlace = 2;
  void Assign(const std::string_view* names, std::size_t n) {
    std::string_view* to = m_store.two;
    // Through the allocator, as the vector it stands for: the host's records
    // make no array allocations of their own.
    if (n > kInPlace) to = m_store.many = std::allocator<std::string_view>().allocate(n);
    for (std::size_t i = 0; i < n; ++i) new (to + i) std::string_view(names[i]);
    m_size = static_cast<std::uint32_t>(n);
  }
  union Store {
    Store() : two{} {}
    std::string_view two[kInPlace];
    std::string_view* many;
  } m_store;
  std::uint32_t m_size = 0;
};

// What a selection or highlight set received, in order.
struct QORSIM_API Received {
  // "<null>" for a null entry, "<foreign>" for an object of no world: views
  // of the objects' own names, valid while the world lives, so that a set of
  // 10^5 paths keeps no copy.
  NameChain chain;
  int flag = -1;             // AddElement's flag; -1 for AddToHighlight
  long element = 0;          // the path element's identity (World::PathId)
  std::string Path() const;  // chain joined by "/"
};

struct QORSIM_API SetRecord {
  std::vector<Received> received;
  int emptied = 0;     // Empty / EmptyHighlight calls
  int dispatched = 0;  // DispatchChange calls
  std::vector<std::string> Paths() const;
};

// What a content-highlight interface or an X manager received.
struct ContentCall {
  std::vector<std::string> components;  // names of the components in the list
  int scope = 0;
  bool select = false;
};
struct XManagerCall {
  // For each path of the list, the names of its identifiers' entities
  // ("<null>" for a null identifier); a null path is recorded as {"<null path>"}.
  std::vector<std::vector<std::string>> paths;
};

// Interfaces that a simulated object can offer. The frame classes (editor,
// window, layout, sets) are the object's identity and not listed here.
enum class Iface {
  PLMComponent,
  PLMComponentsSet,
  PLMNavReference,
  PLMNavInstance,
  PLMNavRepReference,
  PLMNavRepInstance,
  PLMNavOccurrence,
  PLMPort,
  LinkableObject,
  PrdObject,
  PrdInstance,
  Instance,
  AdpType,
  Type,
  BuildPath,
  PathAccess,
  TreeNode,
  TreeNodeProperties,
  ContentHighlight,
  KeloXManager,
};
QORSIM_API const char* IfaceName(Iface iface);

// The operations that the host serves and that a scripted fault can name, as
// the journal shows them.
QORSIM_API const std::vector<std::string>& OperationNames();
QORSIM_API const IID& IfaceId(Iface iface);

// A field that most objects leave empty, stored only once it is set: an
// empty one costs a pointer. It reads and writes as the container T it holds
// (assignment, element access, iteration, the usual members) and converts to
// `const T&`.
template <class T>
class Sparse {
 public:
  using value_type = typename T::value_type;
  using size_type = typename T::size_type;
  using reference = typename T::reference;
  using const_reference = typename T::const_reference;
  using iterator = typename T::iterator;
  using const_iterator = typename T::const_iterator;

  Sparse() = default;
  Sparse(const Sparse& other) : m_p(other.m_p ? new T(*other.m_p) : nullptr) {}
  Sparse& operator=(const Sparse& other) {
    if (this != &other) m_p.reset(other.m_p ? new T(*other.m_p) : nullptr);
    return *this;
  }
  Sparse(T value) : m_p(new T(std::move(value))) {}  // NOLINT: reads as the container
  Sparse& operator=(T value) {
    Get() = std::move(value);
    return *this;
  }
  Sparse& operator=(std::initializer_list<value_type> values) {
    Get() = values;
    return *this;
  }

  // The container, made on first use.
  T& Get() {
    if (!m_p) m_p.reset(new T);
    return *m_p;
  }
  const T& Get() const { return m_p ? *m_p : Empty(); }
  operator const T&() const { return Get(); }  // NOLINT: reads as the container

  bool empty() const { return !m_p || m_p->empty(); }
  size_type size() const { return m_p ? m_p->size() : 0; }
  const_iterator begin() const { return Get().begin(); }
  const_iterator end() const { return Get().end(); }
  const_iterator cbegin() const { return Get().begin(); }
  const_iterator cend() const { return Get().end(); }
  // An empty field stays unstored: its iterators are value-initialized.
  iterator begin() { return m_p ? m_p->begin() : iterator(); }
  iterator end() { return m_p ? m_p->end() : iterator(); }
  template <class K>
  decltype(auto) operator[](K&& key) {
    return Get()[std::forward<K>(key)];
  }
  template <class K>
  decltype(auto) operator[](K&& key) const {
    return Get()[std::forward<K>(key)];
  }
  template <class K>
  decltype(auto) at(K&& key) const {
    return Get().at(std::forward<K>(key));
  }
  template <class K>
  const_iterator find(const K& key) const {
    return Get().find(key);
  }
  template <class K>
  size_type count(const K& key) const {
    return m_p ? m_p->count(key) : 0;
  }
  decltype(auto) front() const { return Get().front(); }
  decltype(auto) back() const { return Get().back(); }
  decltype(auto) front() { return Get().front(); }
  decltype(auto) back() { return Get().back(); }
  template <class... A>
  void push_back(A&&... a) {
    Get().push_back(std::forward<A>(a)...);
  }
  template <class... A>
  decltype(auto) emplace_back(A&&... a) {
    return Get().emplace_back(std::forward<A>(a)...);
  }
  template <class... A>
  decltype(auto) emplace(A&&... a) {
    return Get().emplace(std::forward<A>(a)...);
  }
  template <class... A>
  decltype(auto) insert(A&&... a) {
    return Get().insert(std::forward<A>(a)...);
  }
  template <class... A>
  decltype(auto) erase(A&&... a) {
    return Get().erase(std::forward<A>(a)...);
  }
  template <class... A>
  void assign(A&&... a) {
    Get().assign(std::forward<A>(a)...);
  }
  void pop_back() { Get().pop_back(); }
  void reserve(size_type n) { Get().reserve(n); }
  void resize(size_type n) { Get().resize(n); }
  void clear() { m_p.reset(); }

  friend bool operator==(const Sparse& a, const T& b) { return a.Get() == b; }
  friend bool operator==(const T& a, const Sparse& b) { return a == b.Get(); }
  friend bool operator!=(const Sparse& a, const T& b) { return !(a.Get() == b); }
  friend bool operator!=(const T& a, const Sparse& b) { return !(a == b.Get()); }

 private:
  static const T& Empty() {
    static const T empty;
    return empty;
  }
  std::unique_ptr<T> m_p;
};

// The type of an object's list fields (instances, children, rootChain...).
using ObjectList = Sparse<std::vector<Object*>>;

// A group of fields that only some kinds of object use, stored only once one
// of them is written: an unwritten group costs a pointer and reads as its
// defaults. `part->field` writes (and stores the group); `Read()` reads
// without storing it.
template <class T>
class Part {
 public:
  Part() = default;
  Part(const Part&) = delete;
  Part& operator=(const Part&) = delete;

  T* operator->() { return &Get(); }
  const T* operator->() const { return &Read(); }
  // The group, made on first use.
  T& Get() {
    if (!m_p) m_p.reset(new T);
    return *m_p;
  }
  const T& Read() const { return m_p ? *m_p : Defaults(); }
  bool Stored() const { return m_p != nullptr; }

 private:
  static const T& Defaults() {
    static const T defaults;
    return defaults;
  }
  std::unique_ptr<T> m_p;
};

// What an object is, which fixes the class of its identity.
enum class Kind : std::uint8_t {
  Plain,
  Editor,
  ObjectEditor,
  Window,
  Layout,
  SelectionSet,
  HighlightSet
};

// The facets of an object's interfaces, in the order of Iface. Most objects
// have one or two: one is kept in place, more in a block of the world's
// arena with their count. Reads as the vector of owning pointers it stands
// for (size, iteration; each entry has get() and ->); a new facet goes in
// with Insert. The facets are destroyed with the list, their storage goes
// with the arena.
class QORSIM_API FacetList {
 public:
  struct Item {
    FacetBase* p;
    FacetBase* get() const { return p; }
    FacetBase* operator->() const { return p; }
  };
  FacetList() = default;
  FacetList(const FacetList&) = delete;
  FacetList& operator=(const FacetList&) = delete;
  ~FacetList();

  std::size_t size() const { return Many() ? TheBlock()->size : m_one.p != nullptr ? 1 : 0; }
  bool empty() const { return size() == 0; }
  Item* begin() { return Many() ? Items(TheBlock()) : &m_one; }
  Item* end() { return begin() + size(); }
  const Item* begin() const { return const_cast<FacetList*>(this)->begin(); }
  const Item* end() const { return begin() + size(); }
  // Puts `facet` before `at` (one of this list's places, end() included),
  // moving the list to a larger block of `arena` when it is full.
  Item* Insert(Arena& arena, const Item* at, FacetBase* facet);

 private:
  struct Block {
    std::uint32_t size;
    std::uint32_t capacity;
  };
  static Item* Items(Block* b) { return reinterpret_cast<Item*>(b + 1); }
  // A block's address has its lowest bit set here; a facet's never does.
  bool Many() const { return (reinterpret_cast<std::uintptr_t>(m_one.p) & 1) != 0; }
  Block* TheBlock() const {
    return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(m_one.p) & ~std::uintptr_t{1});
  }
  Item m_one{nullptr};
};

// A simulated object. Its fields say how its interfaces answer; set them
// while building the world. Pointers to other objects are borrowed from the
// same world.
class QORSIM_API Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  const std::string& Name() const { return m_name; }
  Kind GetKind() const { return m_kind; }
  World& GetWorld() const { return *m_world; }

  // Interfaces offered. An offered interface's facet is built when it is
  // first handed out or lent; withdrawing makes later queries fail (facets
  // already handed out stay valid).
  Object& Offer(Iface iface);
  Object& Withdraw(Iface iface);
  bool Offers(Iface iface) const;

  // The object's identity (what CLSID_QORBaseUnknown yields), lent: no
  // reference is added, and calls through it are always allowed.
  QORBaseUnknown* Identity();
  // The object seen through one interface, lent like Identity().
  QORBaseUnknown* Lend(Iface iface);
  template <class T>
  T* LendAs(Iface iface) {
    return static_cast<T*>(static_cast<void*>(LendRaw(iface)));
  }

 private:
  // The object's own data comes first, and the small fields of every group
  // sit together after it, so that an object of a large world is no larger
  // than its fields.
  World* m_world;
  std::string m_name;
  // Its facets: the identity, and those of the interfaces ever handed out
  // or lent, in the order of Iface. What only some kinds of object keep (a layout's window list, a
  // set's holds, a path-access object's cursor) lives in the facet that
  // needs it.
  // The facets and the list's blocks are in the world's arena.
  std::unique_ptr<FacetBase> m_identity;
  FacetList m_ifaces;
  std::uint32_t m_offered = 0;  // bit i: Iface i offered now
  Kind m_kind;

 public:
  // ---- the small fields of every group, together
  // PLM identification: GetPLMID succeeds for it; the identity search finds
  // it; how that search answers for its identifier when it is loaded (the
  // result, and whether the component id is written: a search that answers 1
  // and writes nothing leaves the previous path's id behind); how
  // GetProxySpaceByPLMID answers for its identifier.
  bool hasPlmId = false;
  bool loaded = true;
  bool searchWritesId = true;
  HRESULT searchResult = S_OK;
  HRESULT proxySpaceResult = S_OK;
  // Trees: a tree node's type; false: GetChildren returns null.
  int nodeType = 0;
  bool hasChildrenList = true;
  // The item check (World::SetItemCheck): a picked object of a selection
  // request, whose first query starts an item.
  bool selectionItem = false;

  // ---- PLM identification
  std::uint64_t plmKey = 0;  // its identifier's value (0: none)
  // A QORPLMID naming this object, owned by the caller.
  QORPLMID MakePLMID() const;

  // ---- navigation and types
  // What only instances, references, ports, products, sets of components
  // and types use: most objects of a large world are plain components, and
  // keep a pointer for all of it (`links`).
  struct Links {
    Object* reference = nullptr;                // GetReference (instance, representation instance)
    Object* productReference = nullptr;         // GetReferenceAs (product object / instance)
    Object* aggregating = nullptr;              // GetAggregatingObject
    Sparse<std::vector<Object*>> instances;     // ListInstances
    Sparse<std::vector<Object*>> repInstances;  // ListRepInstances
    Sparse<std::vector<Object*>> components;    // GetComponents
    Object* linkable = nullptr;                 // GetLinkableObject
    Object* owner = nullptr;                    // GetOwner
    Object* type = nullptr;                     // an adapter type's QORIType (GetIType)
    Object* instanceType = nullptr;             // QORIInstance::GetType
    Sparse<std::string> packageName;            // a type's modeler package
  };
  Part<Links> links;
  // ListOccurrences, by root object (a null key answers every root)
  Sparse<std::unordered_map<const Object*, std::vector<Object*>>> occurrences;
  Object* adpType = nullptr;  // GetAdpType

  // ---- paths
  // The chain that BuildPathElement yields after its parent's chain; empty
  // means just this object.
  Sparse<std::vector<Object*>> buildChain;
  // A path-access object's path element (GetPathElement); empty: none.
  Sparse<std::vector<Object*>> pathChain;
  // The path-access objects that GetNextPath yields, in order, restarting
  // each time this object is handed out by GetReferenceAs.
  Sparse<std::vector<Object*>> nextPaths;

  // ---- trees (nodeType and hasChildrenList above)
  Sparse<std::vector<Object*>> children;  // GetChildren

  // ---- editors
  Object* selectionSet = nullptr;          // GetCSO
  Object* highlightSet = nullptr;          // GetHSO
  Sparse<std::vector<Object*>> rootChain;  // GetCurrentRootPath fills the path with it
  // What only object editors, editors that write their root back and
  // windows use (`frame`).
  struct FrameLinks {
    Object* editedObject = nullptr;  // GetEditedObject (object editors)
    Object* rootEditor = nullptr;    // written back by GetCurrentRootPath when set
    int rootState = 1;               // the int written by GetCurrentRootPath
    Object* windowEditor = nullptr;  // a window's GetEditor
  };
  Part<FrameLinks> frame;

  // ---- windows and layouts (a window's editor: frame->windowEditor)
  Sparse<std::vector<Object*>> windows;  // a layout's windows (null allowed)

  // ---- observation
  SetRecord record;                               // selection and highlight sets
  Sparse<std::vector<ContentCall>> contentCalls;  // content highlighting
  Sparse<std::vector<XManagerCall>> xManagerCalls;

 private:
  friend class World;
  friend struct Internals;
  Object(World* world, std::string name, Kind kind);
  QORBaseUnknown* LendRaw(Iface iface);
};

class QORSIM_API World {
 public:
  // Binds the world to this thread; one world per thread at a time.
  World();
  // Prints and aborts on problems that nobody took (a standing problem that
  // the last report showed counts as taken): a world never goes silently.
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world bound to this thread, or null.
  static World* Current();

  // ---- building
  Object& Add(const std::string& name, Kind kind = Kind::Plain);
  // A PLM component with an identifier, loaded in the session.
  Object& AddComponent(const std::string& name);
  // A PLM reference (a component offering QORIPLMNavReference).
  Object& AddReference(const std::string& name);
  // A PLM instance, with or without a reference.
  Object& AddInstance(const std::string& name, Object* reference = nullptr);
  Object& AddRepReference(const std::string& name);
  Object& AddRepInstance(const std::string& name, Object* repReference = nullptr);
  // A product instance (QORIPrdInstance) whose reference is `pathAccess`.
  Object& AddProductInstance(const std::string& name, Object* pathAccess = nullptr);
  // An object offering QORIPathAccess, with that path element.
  Object& AddPathAccess(const std::string& name, std::vector<Object*> chain = {});
  // An occurrence that builds the given chain (default: itself).
  Object& AddOccurrence(const std::string& name, std::vector<Object*> chain = {});
  Object& AddPort(const std::string& name, Object* owner = nullptr, Object* linkable = nullptr);
  // A type of that modeler package, and its adapter type; returns the
  // adapter type (its `type` field is the QORIType object).
  Object& AddAdpType(const std::string& name, const std::string& package);
  Object& AddTreeNode(const std::string& name, int nodeType);
  // An editor with a selection set and a highlight set of its own.
  Object& AddEditor(const std::string& name);
  Object& AddObjectEditor(const std::string& name, Object* editedObject = nullptr);
  Object& AddWindow(const std::string& name, Object* editor);
  Object& AddLayout(const std::string& name, std::vector<Object*> windows = {});

  Object* Find(const std::string& name) const;
  Object* FindByKey(std::uint64_t plmKey) const;

  // The frame's current editor and layout (null: none).
  void SetCurrentEditor(Object* editor) { m_currentEditor = editor; }
  void SetCurrentLayout(Object* layout) { m_currentLayout = layout; }
  Object* CurrentEditor() const { return m_currentEditor; }
  Object* CurrentLayout() const { return m_currentLayout; }

  // ---- PLMID path lists owned by the world, freed when it goes.
  // Each inner vector is a path, root first; a null entry is a null
  // identifier. MakeRawPathList makes null paths.
  const QORRawCollPV& MakePathList(const std::vector<std::vector<const Object*>>& paths);
  // Makes a path list with raw control: each path given by a vector of
  // identifier keys (0: null identifier); `nullPaths` marks null paths.
  const QORRawCollPV& MakeRawPathList(const std::vector<std::vector<std::uint64_t>>& paths,
                                      const std::vector<bool>& nullPaths = {});
  // Frees a list made by either of the above before the world goes, with its
  // paths and identifiers: a caller done with a large list need not keep it
  // for the rest of the world's life. Any other list is left alone.
  void FreePathList(const QORRawCollPV& list);
  // The identifiers and collections that the world made for itself (path
  // lists, a layout's window list...) and that are still alive.
  long LiveHostValues() const;

  // ---- journal
  void SetJournaling(bool on);
  // Also journal every AddRef and Release that client code makes, on objects
  // (with the interface) and on path elements (with the identity). Off by
  // default. These entries are neither counted by CallCount nor faulted.
  void SetJournalReferences(bool on);
  // Also journal the lifetimes that client code drives: RemoveAll and the
  // destruction of each of its collections ("QORRawCollPV.RemoveAll(list=L3,
  // memoryHandling=1, size=2)", "QORRawCollPV.~QORRawCollPV(list=L3,
  // size=0)") and the path element's allocation operator. Off by default.
  void SetJournalLifetimes(bool on);
  const std::vector<Call>& Journal() const;
  std::vector<std::string> JournalText() const;
  // Each entry's Call::Detailed().
  std::vector<std::string> JournalDetailed() const;
  // The identity of a path element in the journal (#n) and in set records.
  long PathId(const QORPathElement& element) const;
  int CountCalls(const std::string& op) const;
  int CountCalls(const std::string& target, const std::string& op) const;
  void ClearJournal();
  // With a sink, each entry goes to it once its call is over (when the next
  // entry begins, or at FlushJournal) instead of staying in Journal(): the
  // journal of a step of 10^6 paths then holds one entry at a time. Null
  // (the default): entries stay.
  void SetJournalSink(std::function<void(Call&&)> sink);
  // Hands the entries kept so far to the sink, if there is one.
  void FlushJournal();
  // Number of platform calls served so far (journaled or not).
  long CallCount() const { return m_callCount; }

  // ---- faults
  // Every later call of `op` (on `target`, or on any object when null)
  // behaves as `kind` says, `times` times (-1: always). A static service is
  // "on" the object it is about: the editor of GetCurrentRootPath, the entity
  // of an identifier or component id, the component of GetPLMID, the type of
  // a type service, the object of QORSysDynamicCast.
  // With `through`, only calls through that interface are hit: the
  // instance's ListOccurrences and not the reference's, say.
  //
  // The path element's allocation operator is the operation "operator new":
  // a Fail or a Throw makes the host's form (size, file, function, line)
  // yield null, and the plain form raise std::bad_alloc.
  void Script(const std::string& op, const Object* target, FaultKind kind, HRESULT hr,
              int times = -1, std::optional<Iface> through = std::nullopt);
  void Script(const std::string& op, FaultKind kind, HRESULT hr, int times = -1,
              std::optional<Iface> through = std::nullopt) {
    Script(op, nullptr, kind, hr, times, through);
  }
  // The k-th platform call from now (1-based) fails with `hr`; with
  // `andAfter`, every call after it fails too.
  void FailCall(long k, HRESULT hr = E_FAIL, bool andAfter = false) {
    FailCall(k, FaultKind::Fail, hr, andAfter);
  }
  // The same with any kind of fault: the k-th call (and, with `andAfter`,
  // every later one) behaves as `kind` says, with `hr` as its result.
  void FailCall(long k, FaultKind kind, HRESULT hr, bool andAfter = false);
  void ClearFaults();
  // The number of faults scripted since the last ClearFaults.
  std::size_t ScriptedFaults() const;
  // How many calls the `rule`-th of them (0-based, in the order scripted)
  // has changed so far; and the last FailCall. A fault that changed none
  // never met its call.
  long FaultActed(std::size_t rule) const;
  long FailCallActed() const;
  // Removes the faults scripted after the first `keep`, and the FailCall:
  // what one step scripted for itself, the faults before it staying with
  // what is left of their `times`.
  void DropFaults(std::size_t keep);
  // Runs `action` when `op` is next called (on `target`, or on any object
  // when null), before the call does its work; `times` as for Script. Calls
  // that the action makes are neither journaled nor faulted.
  void OnCall(const std::string& op, const Object* target, std::function<void()> action,
              int times = 1);
  // Changes a layout's windows, also in the list that the layout has
  // already handed out.
  void ChangeWindows(Object& layout, std::vector<Object*> windows);

  // ---- audit
  // Every problem seen so far: references kept or given back too often,
  // calls through released interfaces or with released arguments,
  // identifiers, collections and path elements still alive. Taking the
  // report clears the one-off problems; standing ones (references kept,
  // objects alive) show until they are fixed.
  std::vector<std::string> TakeAuditReport();
  // The facets and heap path elements that the last report looked through:
  // none while client code holds no reference, however large the world.
  std::size_t AuditScanned() const;
  // The per-item check (off by default). At the start of each item (a
  // GetProxySpaceByPLMID, a window's GetEditor, the first query of the next
  // object marked selectionItem) it reports every reference taken since the
  // start of the previous item of the same kind and still held. What was
  // taken before the first item of a kind (whole-call holders) is not
  // counted; collections and identifiers are left to the audit's end. Turning
  // it on again starts every kind afresh: do so between two calls when the
  // test itself takes references in between.
  void SetItemCheck(bool on);
  // The references that client code holds on `object`, through its identity
  // and all its interfaces together.
  long ExternalRefs(const Object& object) const;
  long LiveIds() const;
  long LiveCollections() const;
  long LivePathElements() const;
  // The value objects of class `type` ("QORProxySpace", "QORUnicodeString",
  // "QORComponentId", "QORPLMTypeH", "QORPLMID") that client code made and
  // has not destroyed.
  long LiveValues(const std::string& type) const;

  // ---- switches for benchmarks
  // A benchmarked world must not grow from call to call, so that no call
  // costs in proportion to the calls before it; tests leave these as they
  // are. (SetJournaling(false) and SetItemCheck(false) belong with them, and
  // QORSIM_ITEM_CHECK=0 in the environment keeps the per-item check off in
  // every world, to measure what it costs.)
  //
  // Whether selection and highlight sets keep what they receive in
  // `record.received` (on by default). Off, a set's record stops growing;
  // `emptied` and `dispatched` still count, and the sets still hold their
  // elements.
  void SetRecordingSets(bool on) { m_recordingSets = on; }
  bool RecordingSets() const { return m_recordingSets; }
  // How many elements a set is likely to receive in the coming call (0:
  // unknown, the default): a set receiving its first since it was last
  // empty makes room for that many at once, in its record and its holds,
  // so that a long list does not leave them grown by doubling.
  void ExpectReceptions(std::size_t n) { m_expectReceptions = n; }
  std::size_t ExpectedReceptions() const { return m_expectReceptions; }
  // Heap path elements given back for the last time are kept, unusable,
  // until the world goes, so that a later call on one is caught (on by
  // default). Off, they are freed at once.
  void SetKeepReleasedPaths(bool keep);

  struct State;

 private:
  friend struct Internals;
  friend Arena& ArenaOf(World& world);
  std::unique_ptr<State> m_state;
  // Goes after the objects, which may journal as they go.
  std::unique_ptr<CallJournal> m_journal;
  // Where the objects' facets and their facet lists are (the objects sit in
  // m_objects), freed after the objects are destroyed.
  std::unique_ptr<Arena> m_arena;
  // Every object, in the order made, in chunks of a fixed number: the n-th
  // is found at once, and a large world keeps no list of pointers to them.
  class ObjectChunks {
   public:
    static constexpr std::size_t kPerChunk = 256;
    ObjectChunks() = default;
    ObjectChunks(const ObjectChunks&) = delete;
    ObjectChunks& operator=(const ObjectChunks&) = delete;
    // Destroys the objects, in the order made, and frees the chunks.
    ~ObjectChunks() { clear(); }
    std::size_t size() const { return m_size; }
    Object* operator[](std::size_t i) const {
      return reinterpret_cast<Object*>(static_cast<char*>(m_chunks[i / kPerChunk]) +
                                       i % kPerChunk * sizeof(Object));
    }
    class const_iterator {
     public:
      const_iterator(const ObjectChunks* all, std::size_t i) : m_all(all), m_i(i) {}
      Object* operator*() const { return (*m_all)[m_i]; }
      const_iterator& operator++() {
        ++m_i;
        return *this;
      }
      bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }
      bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

     private:
      const ObjectChunks* m_all;
      std::size_t m_i;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }
    // The place of the next object (a chunk more when the last is full);
    // Made() counts it once it is made there.
    void* Room();
    void Made() { ++m_size; }
    void clear();

   private:
    std::vector<void*> m_chunks;
    std::size_t m_size = 0;
  };
  ObjectChunks m_objects;
  // Every object, found by its own name in open-addressed slots (a power of
  // two of them, at most half full) that hold its place in m_objects plus
  // one (0: empty): names are stored once, and an object costs 8 bytes or so
  // here.
  std::vector<std::uint32_t> m_byName;
  // The slot of the object named `name`, or the empty one where it would go.
  std::size_t NameSlot(std::string_view name) const;
  // The components, by identifier key (keys are given in order from 1): the
  // place of each in m_objects.
  std::vector<std::uint32_t> m_byKey;
  Object* m_currentEditor = nullptr;
  Object* m_currentLayout = nullptr;
  bool m_recordingSets = true;
  std::size_t m_expectReceptions = 0;
  long m_callCount = 0;
  World* m_previous = nullptr;
};

}  // namespace qorsim
