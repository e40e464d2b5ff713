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

// An object field: where the reader puts it and, for the fields that the
// runner copies as they are (references resolved to objects), the world
// object's member it goes to. Null members: handled by hand.
struct ObjectField {
  const char* name;
  FieldType type;
  FieldRule rule = FieldRule::None;
  qorsim::Sparse<std::vector<int>> ObjectSpec::*interfaces = nullptr;
  std::optional<bool> ObjectSpec::*flag = nullptr;
  std::optional<std::int32_t> ObjectSpec::*number = nullptr;  // Result, Int
  Boxed<std::string> ObjectSpec::*text = nullptr;             // String, Ref
  Boxed<std::vector<Ref>> ObjectSpec::*list = nullptr;
  bool qorsim::Object::*worldFlag = nullptr;
  HRESULT qorsim::Object::*worldResult = nullptr;
  // The member itself, in the object or in the group of fields it belongs
  // to (world::Member, world::InLinks, world::InFrame).
  int& (*worldInt)(qorsim::Object&) = nullptr;
  qorsim::Object*& (*worldRef)(qorsim::Object&) = nullptr;
  qorsim::ObjectList& (*worldList)(qorsim::Object&) = nullptr;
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
constexpr ObjectField Interfaces(const char* name,
                                 qorsim::Sparse<std::vector<int>> ObjectSpec::*spec) {
  ObjectField f{name, FieldType::Interfaces};
  f.interfaces = spec;
  return f;
}
constexpr ObjectField Bool(const char* name, std::optional<bool> ObjectSpec::*spec,
                           bool qorsim::Object::*world, FieldRule rule = FieldRule::None) {
  ObjectField f{name, FieldType::Bool, rule};
  f.flag = spec;
  f.worldFlag = world;
  return f;
}
constexpr ObjectField Result(const char* name, std::optional<std::int32_t> ObjectSpec::*spec,
                             HRESULT qorsim::Object::*world) {
  ObjectField f{name, FieldType::Result};
  f.number = spec;
  f.worldResult = world;
  return f;
}
constexpr ObjectField Int(const char* name, std::optional<int> ObjectSpec::*spec,
                          int& (*world)(qorsim::Object&)) {
  ObjectField f{name, FieldType::Int};
  f.number = spec;
  f.worldInt = world;
  return f;
}
constexpr ObjectField String(const char* name, Boxed<std::string> ObjectSpec::*spec) {
  ObjectField f{name, FieldType::String};
  f.text = spec;
  return f;
}
constexpr ObjectField Reference(const char* name, Boxed<Ref> ObjectSpec::*spec,
                                qorsim::Object*& (*world)(qorsim::Object&),
                                FieldRule rule = FieldRule::None) {
  ObjectField f{name, FieldType::Ref, rule};
  f.text = spec;
  f.worldRef = world;
  return f;
}
constexpr ObjectField List(const char* name, Boxed<std::vector<Ref>> ObjectSpec::*spec,
                           qorsim::ObjectList& (*world)(qorsim::Object&),
                           FieldRule rule = FieldRule::None) {
  ObjectField f{name, FieldType::RefList, rule};
  f.list = spec;
  f.worldList = world;
  return f;
}
}  // namespace field

// Every field an object may have besides "id" and "kind", in the order the
// reader reads them (the first fault in this order is the one reported).
// clang-format off
inline constexpr ObjectField kObjectFields[] = {
    field::Interfaces("offers", &ObjectSpec::offers),
    field::Interfaces("withdraws", &ObjectSpec::withdraws),
    field::Bool("hasPlmId", &ObjectSpec::hasPlmId, &qorsim::Object::hasPlmId, FieldRule::PlmIdentifier),
    field::Bool("loaded", &ObjectSpec::loaded, &qorsim::Object::loaded),
    field::Bool("searchWritesId", &ObjectSpec::searchWritesId, &qorsim::Object::searchWritesId),
    field::Bool("hasChildrenList", &ObjectSpec::hasChildrenList, &qorsim::Object::hasChildrenList),
    field::Result("searchResult", &ObjectSpec::searchResult, &qorsim::Object::searchResult),
    field::Result("proxySpaceResult", &ObjectSpec::proxySpaceResult, &qorsim::Object::proxySpaceResult),
    field::Int("nodeType", &ObjectSpec::nodeType, world::Member<int, &qorsim::Object::nodeType>),
    field::Int("rootState", &ObjectSpec::rootState, world::InFrame<int, &qorsim::Object::FrameLinks::rootState>),
    field::String("package", &ObjectSpec::package),
    field::Reference("reference", &ObjectSpec::reference, world::InLinks<qorsim::Object*, &qorsim::Object::Links::reference>),
    field::Reference("productReference", &ObjectSpec::productReference, world::InLinks<qorsim::Object*, &qorsim::Object::Links::productReference>),
    field::Reference("aggregating", &ObjectSpec::aggregating, world::InLinks<qorsim::Object*, &qorsim::Object::Links::aggregating>),
    field::Reference("linkable", &ObjectSpec::linkable, world::InLinks<qorsim::Object*, &qorsim::Object::Links::linkable>),
    field::Reference("owner", &ObjectSpec::owner, world::InLinks<qorsim::Object*, &qorsim::Object::Links::owner>),
    field::Reference("adpType", &ObjectSpec::adpType, world::Member<qorsim::Object*, &qorsim::Object::adpType>),
    field::Reference("type", &ObjectSpec::type, world::InLinks<qorsim::Object*, &qorsim::Object::Links::type>),
    field::Reference("instanceType", &ObjectSpec::instanceType, world::InLinks<qorsim::Object*, &qorsim::Object::Links::instanceType>),
    field::Reference("editedObject", &ObjectSpec::editedObject, world::InFrame<qorsim::Object*, &qorsim::Object::FrameLinks::editedObject>),
    field::Reference("rootEditor", &ObjectSpec::rootEditor, world::InFrame<qorsim::Object*, &qorsim::Object::FrameLinks::rootEditor>, FieldRule::Editor),
    field::Reference("editor", &ObjectSpec::editor, world::InFrame<qorsim::Object*, &qorsim::Object::FrameLinks::windowEditor>, FieldRule::Editor),
    field::Reference("selectionSet", &ObjectSpec::selectionSet, world::Member<qorsim::Object*, &qorsim::Object::selectionSet>, FieldRule::SelectionSet),
    field::Reference("highlightSet", &ObjectSpec::highlightSet, world::Member<qorsim::Object*, &qorsim::Object::highlightSet>, FieldRule::HighlightSet),
    field::List("instances", &ObjectSpec::instances, world::InLinks<qorsim::ObjectList, &qorsim::Object::Links::instances>),
    field::List("repInstances", &ObjectSpec::repInstances, world::InLinks<qorsim::ObjectList, &qorsim::Object::Links::repInstances>),
    field::List("components", &ObjectSpec::components, world::InLinks<qorsim::ObjectList, &qorsim::Object::Links::components>),
    field::List("children", &ObjectSpec::children, world::Member<qorsim::ObjectList, &qorsim::Object::children>),
    field::List("buildChain", &ObjectSpec::buildChain, world::Member<qorsim::ObjectList, &qorsim::Object::buildChain>),
    field::List("pathChain", &ObjectSpec::pathChain, world::Member<qorsim::ObjectList, &qorsim::Object::pathChain>),
    field::List("nextPaths", &ObjectSpec::nextPaths, world::Member<qorsim::ObjectList, &qorsim::Object::nextPaths>),
    field::List("rootChain", &ObjectSpec::rootChain, world::Member<qorsim::ObjectList, &qorsim::Object::rootChain>),
    field::List("windows", &ObjectSpec::windows, world::Member<qorsim::ObjectList, &qorsim::Object::windows>, FieldRule::Windows),
    {"occurrences", FieldType::Occurrences},
};
// clang-format on

enum class FaultKind { Fail, FailWithObject, SucceedEmpty, ReturnSuccess, Throw };

struct FaultSpec {
  std::string pointer;  // JSON pointer of the fault in the file
  std::string op;
  Ref target;  // empty: every object
  FaultKind kind = FaultKind::Fail;
  std::int32_t result = 0;
  int times = -1;
  int through = -1;  // index into InterfaceNames(); -1: any interface
};

struct FailCallSpec {
  std::string pointer;  // JSON pointer of the failCall in the file
  long call = 1;
  FaultKind kind = FaultKind::Fail;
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
const char* FaultKindName(FaultKind kind);

}  // namespace sim
}  // namespace qorksrx
