// A scenario of the simulated host, as read from its JSON file: the objects
// of a world, the faults scripted on it and the steps that call the module,
// with what each step is expected to produce. Plain data: the reader fills
// it, the runner builds a world from it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qorsim/World.h"

namespace qorksrx {
namespace sim {

// A place in the scenario file: 1-based line and column (in bytes); 0 when
// unknown.
struct Position {
  int line = 0;
  int column = 0;
};

// What an object is; fixes how the world builds it.
enum class ObjectKind {
  Plain,
  Component,
  Reference,
  Instance,
  RepReference,
  RepInstance,
  ProductInstance,
  PathAccess,
  Occurrence,
  Port,
  AdpType,
  TreeNode,
  Editor,
  ObjectEditor,
  Window,
  Layout,
  SelectionSet,
  HighlightSet,
};

// Kinds whose objects carry a PLM identifier (and may appear in paths).
bool HasPlmIdentifier(ObjectKind kind);
bool IsEditorKind(ObjectKind kind);

// The interfaces an object can offer, in the simulated host's order.
const std::vector<std::string>& InterfaceNames();

// A reference to another object by id; the empty string stands for null.
using Ref = std::string;

// An optional value kept on the heap. An object has two or three of its
// fields as a rule: an absent one costs a pointer here, where a
// std::optional would cost the whole string or list in every object of a
// large world. Reads and writes as the std::optional it stands for.
template <class T>
class Boxed {
 public:
  Boxed() = default;
  Boxed(std::nullopt_t) {}                                        // NOLINT: as std::optional
  Boxed(T value) : m_p(std::make_unique<T>(std::move(value))) {}  // NOLINT: as std::optional
  Boxed(const Boxed& other) : m_p(other.m_p ? std::make_unique<T>(*other.m_p) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) m_p = other.m_p ? std::make_unique<T>(*other.m_p) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  Boxed& operator=(T value) {
    m_p = std::make_unique<T>(std::move(value));
    return *this;
  }
  Boxed& operator=(std::nullopt_t) {
    m_p.reset();
    return *this;
  }
  ~Boxed() = default;

  bool has_value() const { return m_p != nullptr; }
  explicit operator bool() const { return has_value(); }
  T& operator*() { return *m_p; }
  const T& operator*() const { return *m_p; }
  T* operator->() { return m_p.get(); }
  const T* operator->() const { return m_p.get(); }
  template <class U>
  T value_or(U&& fallback) const {
    return m_p ? *m_p : static_cast<T>(std::forward<U>(fallback));
  }
  T& emplace() {
    m_p = std::make_unique<T>();
    return *m_p;
  }
  void reset() { m_p.reset(); }

  friend bool operator==(const Boxed& a, const std::optional<T>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
  }
  friend bool operator==(const std::optional<T>& a, const Boxed& b) { return b == a; }

 private:
  std::unique_ptr<T> m_p;
};

// One object of the file. A scenario exported from a product structure has
// 10^5 or 10^6 of them, nearly all with few fields: the fields that most
// objects leave out cost a pointer each (Boxed, Sparse).
struct ObjectSpec {
  std::string id;
  std::string pointer;  // JSON pointer of the object in the file
  ObjectKind kind = ObjectKind::Plain;

  std::optional<bool> hasPlmId, loaded, searchWritesId, hasChildrenList;
  std::optional<std::int32_t> searchResult, proxySpaceResult;
  std::optional<int> nodeType, rootState;

  qorsim::Sparse<std::vector<int>> offers;     // indices into InterfaceNames()
  qorsim::Sparse<std::vector<int>> withdraws;  // indices into InterfaceNames()

  Boxed<Ref> reference, productReference, aggregating, linkable, owner, adpType, type, instanceType,
      editedObject, rootEditor, editor, selectionSet, highlightSet;

  Boxed<std::vector<Ref>> instances, repInstances, components, children, buildChain, pathChain,
      nextPaths, rootChain, windows;

  // ListOccurrences by root object; the root "*" answers every root.
  Boxed<std::vector<std::pair<Ref, std::vector<Ref>>>> occurrences;

  Boxed<std::string> package;
};

// How an object field's value is written in the file.
enum class FieldType { Interfaces, Bool, Result, Int, String, Ref, RefList, Occurrences };

// What a field's value must be beyond its type.
enum class FieldRule {
  None,
  PlmIdentifier,  // true only on kinds with a PLM identifier
  Editor,         // null or an editor
  SelectionSet,   // null or a selection set
  HighlightSet,   // null or a highlight set
  Windows,        // each entry null or a window
};

// An object field, declared once: the reader reads it by its type and rule
// into its ObjectSpec member, the runner copies that member into the world
// object's (references resolved to objects), and the JSON Schema's object
// properties are held to the same entry by a test (name, type, description).
// Of the member pointers, those of the field's type are set.
struct ObjectField {
  const char* name;
  FieldType type;
  FieldRule rule;
  const char* doc;  // the schema's description of the field

  // Where the reader puts the value.
  qorsim::Sparse<std::vector<int>> ObjectSpec::*interfaces = nullptr;
  std::optional<bool> ObjectSpec::*flag = nullptr;
  std::optional<std::int32_t> ObjectSpec::*number = nullptr;  // Result, Int
  Boxed<std::string> ObjectSpec::*text = nullptr;             // String, Ref
  Boxed<std::vector<Ref>> ObjectSpec::*list = nullptr;
  Boxed<std::vector<std::pair<Ref, std::vector<Ref>>>> ObjectSpec::*occurrences = nullptr;

  // Where the runner puts it: the world object's member, in the object or in
  // the group of fields it belongs to (world::Member, world::InLinks,
  // world::InFrame); for interfaces, what is done with each.
  qorsim::Object& (qorsim::Object::*worldInterface)(qorsim::Iface) = nullptr;
  bool& (*worldFlag)(qorsim::Object&) = nullptr;
  HRESULT& (*worldResult)(qorsim::Object&) = nullptr;
  int& (*worldInt)(qorsim::Object&) = nullptr;
  qorsim::Sparse<std::string>& (*worldString)(qorsim::Object&) = nullptr;
  qorsim::Object*& (*worldRef)(qorsim::Object&) = nullptr;
  qorsim::ObjectList& (*worldList)(qorsim::Object&) = nullptr;
  decltype(qorsim::Object::occurrences)& (*worldOccurrences)(qorsim::Object&) = nullptr;
};

// A world object's member, wherever it is kept: in the object itself or in
// one of its groups of fields (stored once written).
namespace world {
template <class T, T qorsim::Object::*M>
T& Member(qorsim::Object& o) {
  return o.*M;
}
template <class T, T qorsim::Object::Links::*M>
T& InLinks(qorsim::Object& o) {
  return o.links.Get().*M;
}
template <class T, T qorsim::Object::FrameLinks::*M>
T& InFrame(qorsim::Object& o) {
  return o.frame.Get().*M;
}
}  // namespace world

namespace field {
constexpr ObjectField Interfaces(const char* name, const char* doc,
                                 qorsim::Sparse<std::vector<int>> ObjectSpec::*spec,
                                 qorsim::Object& (qorsim::Object::*world)(qorsim::Iface)) {
  ObjectField f{name, FieldType::Interfaces, FieldRule::None, doc};
  f.interfaces = spec;
  f.worldInterface = world;
  return f;
}
constexpr ObjectField Bool(const char* name, const char* doc, std::optional<bool> ObjectSpec::*spec,
                           bool& (*world)(qorsim::Object&), FieldRule rule = FieldRule::None) {
  ObjectField f{name, FieldType::Bool, rule, doc};
  f.flag = spec;
  f.worldFlag = world;
  return f;
}
constexpr ObjectField Result(const char* name, const char* doc,
                             std::optional<std::int32_t> ObjectSpec::*spec,
                             HRESULT& (*world)(qorsim::Object&)) {
  ObjectField f{name, FieldType::Result, FieldRule::None, doc};
  f.number = spec;
  f.worldResult = world;
  return f;
}
constexpr ObjectField Int(const char* name, const char* doc, std::optional<int> ObjectSpec::*spec,
                          int& (*world)(qorsim::Object&)) {
  ObjectField f{name, FieldType::Int, FieldRule::None, doc};
  f.number = spec;
  f.worldInt = world;
  return f;
}
constexpr ObjectField String(const char* name, const char* doc,
                             Boxed<std::string> ObjectSpec::*spec,
                             qorsim::Sparse<std::string>& (*world)(qorsim::Object&)) {
  ObjectField f{name, FieldType::String, FieldRule::None, doc};
  f.text = spec;
  f.worldString = world;
  return f;
}
constexpr ObjectField Reference(const char* name, const char* doc, Boxed<Ref> ObjectSpec::*spec,
                                qorsim::Object*& (*world)(qorsim::Object&),
                                FieldRule rule = FieldRule::None) {
  ObjectField f{name, FieldType::Ref, rule, doc};
  f.text = spec;
  f.worldRef = world;
  return f;
}
constexpr ObjectField List(const char* name, const char* doc,
                           Boxed<std::vector<Ref>> ObjectSpec::*spec,
                           qorsim::ObjectList& (*world)(qorsim::Object&),
                           FieldRule rule = FieldRule::None) {
  ObjectField f{name, FieldType::RefList, rule, doc};
  f.list = spec;
  f.worldList = world;
  return f;
}
constexpr ObjectField Occurrences(
    const char* name, const char* doc,
    Boxed<std::vector<std::pair<Ref, std::vector<Ref>>>> ObjectSpec::*spec,
    decltype(qorsim::Object::occurrences)& (*world)(qorsim::Object&)) {
  ObjectField f{name, FieldType::Occurrences, FieldRule::None, doc};
  f.occurrences = spec;
  f.worldOccurrences = world;
  return f;
}
}  // namespace field

// Every field an object may have besides "id" and "kind", in the order the
// reader reads them and the runner sets them (the first fault in this order
// is the one reported). Any kind may have any of them; the rules say what
// else a value must be.
// clang-format off
inline constexpr ObjectField kObjectFields[] = {
    field::Interfaces("offers", "Interfaces offered besides the kind's own.",
        &ObjectSpec::offers, &qorsim::Object::Offer),
    field::Interfaces("withdraws", "Interfaces withdrawn after the kind's own and those of offers.",
        &ObjectSpec::withdraws, &qorsim::Object::Withdraw),
    field::Bool("hasPlmId", "Whether GetPLMID succeeds for it; true only on the kinds that carry an identifier.",
        &ObjectSpec::hasPlmId, world::Member<bool, &qorsim::Object::hasPlmId>, FieldRule::PlmIdentifier),
    field::Bool("loaded", "Whether it is loaded in the session.",
        &ObjectSpec::loaded, world::Member<bool, &qorsim::Object::loaded>),
    field::Bool("searchWritesId", "Whether the identity search writes the component id.",
        &ObjectSpec::searchWritesId, world::Member<bool, &qorsim::Object::searchWritesId>),
    field::Bool("hasChildrenList", "false: GetChildren returns null.",
        &ObjectSpec::hasChildrenList, world::Member<bool, &qorsim::Object::hasChildrenList>),
    field::Result("searchResult", "What the identity search answers for its identifier.",
        &ObjectSpec::searchResult, world::Member<HRESULT, &qorsim::Object::searchResult>),
    field::Result("proxySpaceResult", "What GetProxySpaceByPLMID returns for its identifier.",
        &ObjectSpec::proxySpaceResult, world::Member<HRESULT, &qorsim::Object::proxySpaceResult>),
    field::Int("nodeType", "A tree node's type (GetNodeType).",
        &ObjectSpec::nodeType, world::Member<int, &qorsim::Object::nodeType>),
    field::Int("rootState", "The int written by GetCurrentRootPath.",
        &ObjectSpec::rootState, world::InFrame<int, &qorsim::Object::FrameLinks::rootState>),
    field::String("package", "A type's modeler package.",
        &ObjectSpec::package, world::InLinks<qorsim::Sparse<std::string>, &qorsim::Object::Links::packageName>),
    field::Reference("reference", "What GetReference answers.",
        &ObjectSpec::reference, world::InLinks<qorsim::Object*, &qorsim::Object::Links::reference>),
    field::Reference("productReference", "What GetReferenceAs answers.",
        &ObjectSpec::productReference, world::InLinks<qorsim::Object*, &qorsim::Object::Links::productReference>),
    field::Reference("aggregating", "What GetAggregatingObject answers.",
        &ObjectSpec::aggregating, world::InLinks<qorsim::Object*, &qorsim::Object::Links::aggregating>),
    field::Reference("linkable", "What GetLinkableObject answers.",
        &ObjectSpec::linkable, world::InLinks<qorsim::Object*, &qorsim::Object::Links::linkable>),
    field::Reference("owner", "What GetOwner answers.",
        &ObjectSpec::owner, world::InLinks<qorsim::Object*, &qorsim::Object::Links::owner>),
    field::Reference("adpType", "What GetAdpType answers.",
        &ObjectSpec::adpType, world::Member<qorsim::Object*, &qorsim::Object::adpType>),
    field::Reference("type", "An adapter type's type (GetIType).",
        &ObjectSpec::type, world::InLinks<qorsim::Object*, &qorsim::Object::Links::type>),
    field::Reference("instanceType", "An instance's type (GetType).",
        &ObjectSpec::instanceType, world::InLinks<qorsim::Object*, &qorsim::Object::Links::instanceType>),
    field::Reference("editedObject", "What an editor's GetEditedObject answers.",
        &ObjectSpec::editedObject, world::InFrame<qorsim::Object*, &qorsim::Object::FrameLinks::editedObject>),
    field::Reference("rootEditor", "Written back by GetCurrentRootPath: an editor or object editor, or null.",
        &ObjectSpec::rootEditor, world::InFrame<qorsim::Object*, &qorsim::Object::FrameLinks::rootEditor>, FieldRule::Editor),
    field::Reference("editor", "A window's editor or object editor, or null.",
        &ObjectSpec::editor, world::InFrame<qorsim::Object*, &qorsim::Object::FrameLinks::windowEditor>, FieldRule::Editor),
    field::Reference("selectionSet", "An editor's selection set; null: it has none.",
        &ObjectSpec::selectionSet, world::Member<qorsim::Object*, &qorsim::Object::selectionSet>, FieldRule::SelectionSet),
    field::Reference("highlightSet", "An editor's highlight set; null: it has none.",
        &ObjectSpec::highlightSet, world::Member<qorsim::Object*, &qorsim::Object::highlightSet>, FieldRule::HighlightSet),
    field::List("instances", "ListInstances; left out: the instances that name it as their reference, in file order.",
        &ObjectSpec::instances, world::InLinks<qorsim::ObjectList, &qorsim::Object::Links::instances>),
    field::List("repInstances", "ListRepInstances; left out: the representation instances that name it, in file order.",
        &ObjectSpec::repInstances, world::InLinks<qorsim::ObjectList, &qorsim::Object::Links::repInstances>),
    field::List("components", "GetComponents.",
        &ObjectSpec::components, world::InLinks<qorsim::ObjectList, &qorsim::Object::Links::components>),
    field::List("children", "A tree node's children (GetChildren).",
        &ObjectSpec::children, world::Member<qorsim::ObjectList, &qorsim::Object::children>),
    field::List("buildChain", "The chain that BuildPathElement yields after its parent's; empty: just this object.",
        &ObjectSpec::buildChain, world::Member<qorsim::ObjectList, &qorsim::Object::buildChain>),
    field::List("pathChain", "A path access's path element (GetPathElement); empty: none.",
        &ObjectSpec::pathChain, world::Member<qorsim::ObjectList, &qorsim::Object::pathChain>),
    field::List("nextPaths", "The path accesses that GetNextPath yields, in order.",
        &ObjectSpec::nextPaths, world::Member<qorsim::ObjectList, &qorsim::Object::nextPaths>),
    field::List("rootChain", "The path that GetCurrentRootPath fills.",
        &ObjectSpec::rootChain, world::Member<qorsim::ObjectList, &qorsim::Object::rootChain>),
    field::List("windows", "A layout's windows, null entries allowed.",
        &ObjectSpec::windows, world::Member<qorsim::ObjectList, &qorsim::Object::windows>, FieldRule::Windows),
    field::Occurrences("occurrences", "ListOccurrences by root object id; the key '*' answers every other root.",
        &ObjectSpec::occurrences, world::Member<decltype(qorsim::Object::occurrences), &qorsim::Object::occurrences>),
};
// clang-format on

struct FaultSpec {
  std::string pointer;  // JSON pointer of the fault in the file
  std::string op;
  Ref target;  // empty: every object
  qorsim::FaultKind kind = qorsim::FaultKind::Fail;
  std::int32_t result = 0;
  int times = -1;
  int through = -1;  // index into InterfaceNames(); -1: any interface
};

struct FailCallSpec {
  std::string pointer;  // JSON pointer of the failCall in the file
  long call = 1;
  qorsim::FaultKind kind = qorsim::FaultKind::Fail;
  std::int32_t result = 0;
  bool andAfter = false;
};

// A path of a path list: null, or identifiers from root to leaf (an empty
// id is a null identifier).
struct PathSpec {
  bool null = false;
  std::vector<Ref> ids;
};

struct ReceivedExpect {
  std::string path;  // object ids joined by "/"
  int flag = -1;     // AddElement's flag; -1 for AddToHighlight
  bool operator==(const ReceivedExpect& o) const { return path == o.path && flag == o.flag; }
};

struct SetExpect {
  std::string id;
  std::string pointer;
  std::vector<ReceivedExpect> received;
  int emptied = 0;
  int dispatched = 0;
};

struct ContentExpect {
  std::vector<std::string> components;
  int scope = 0;
  bool select = false;
  bool operator==(const ContentExpect& o) const {
    return components == o.components && scope == o.scope && select == o.select;
  }
};

struct CallsExpect {
  std::string id;
  std::string pointer;
  std::vector<ContentExpect> content;                         // contentCalls
  std::vector<std::vector<std::vector<std::string>>> xPaths;  // xManagerCalls: paths of names
};

struct Expect {
  std::string pointer;
  std::optional<std::int32_t> result;
  bool exception = false;  // the call is expected to raise
  std::string resultPointer;
  std::optional<std::vector<SetExpect>> sets;
  std::optional<std::vector<CallsExpect>> contentCalls;
  std::optional<std::vector<CallsExpect>> xManagerCalls;
};

enum class Member { SelectionList, SelectionObject, InKSREditor, InRFLPEditor };

struct StepSpec {
  std::string pointer;
  std::string title;
  Member member = Member::InKSREditor;
  std::optional<int> mode;
  std::vector<Ref> objects;  // SelectionList
  Ref object;                // SelectionObject (empty: null)
  Ref editor;                // InKSREditor, InRFLPEditor (empty: null)
  std::vector<PathSpec> paths;
  bool clearFaults = false;
  // The step's own faults: they act within the step only.
  std::vector<FaultSpec> faults;
  std::optional<FailCallSpec> failCall;
  std::optional<Expect> expect;
  // false: `test --update` leaves the step's expectation as it is.
  bool update = true;
};

// Every field a step may have, in the order the format's table lists them.
inline constexpr const char* kStepFields[] = {
    "call",        "objects", "object",   "editor", "paths",  "mode",
    "clearFaults", "faults",  "failCall", "expect", "update", "title",
};

struct Scenario {
  std::string description;
  std::vector<ObjectSpec> objects;
  std::optional<Ref> currentEditor, currentLayout;
  std::vector<FaultSpec> faults;  // the whole scenario's, until a step clears them
  std::vector<StepSpec> steps;
};

// Names used in the file and in the output.
const char* KindName(ObjectKind kind);
const char* MemberName(Member member);
const char* FaultKindName(qorsim::FaultKind kind);

}  // namespace sim
}  // namespace qorksrx
