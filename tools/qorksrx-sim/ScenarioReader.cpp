/*
 * Turns the JSON text of a scenario into a Scenario, or into one error with a pointer, a message
 * and a position. ReadScenario outlines the whole text first, keeping the elements of "objects"
 * and "steps" as spans; a Reader then builds, checks and drops these one at a time. All object ids
 * are declared in a first pass, so that later fields and steps can name objects in any order. A
 * failed check throws Failure, which ReadScenario catches, emptying the output. The name tables
 * are searched both ways: by name while reading, by value for messages.
 */
#include "ScenarioReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "JsonText.h"
#include "Text.h"
#include "qorsim/World.h"

namespace qorksrx {
namespace sim {

namespace {

// The deepest the format nests arrays and objects: an expected X manager
// call's path (the document, "steps", a step, "expect", "xManagerCalls", an
// object's calls, a call, "paths", a path). Deeper text is refused as it is
// read, before any value of it is built.
constexpr std::size_t kMaxNesting = 9;

// DeclareIds searches the table by name and KindName searches it by kind. A kind with no entry
// here cannot be declared in a scenario, and KindName gives it the name "object".
struct KindEntry {
  const char* name;
  ObjectKind kind;
};
const KindEntry kKinds[] = {
    {"object", ObjectKind::Plain},
    {"component", ObjectKind::Component},
    {"reference", ObjectKind::Reference},
    {"instance", ObjectKind::Instance},
    {"repReference", ObjectKind::RepReference},
    {"repInstance", ObjectKind::RepInstance},
    {"productInstance", ObjectKind::ProductInstance},
    {"pathAccess", ObjectKind::PathAccess},
    {"occurrence", ObjectKind::Occurrence},
    {"port", ObjectKind::Port},
    {"adpType", ObjectKind::AdpType},
    {"treeNode", ObjectKind::TreeNode},
    {"editor", ObjectKind::Editor},
    {"objectEditor", ObjectKind::ObjectEditor},
    {"window", ObjectKind::Window},
    {"layout", ObjectKind::Layout},
    {"selectionSet", ObjectKind::SelectionSet},
    {"highlightSet", ObjectKind::HighlightSet},
};

// The host's fault kinds by their names in the file, each with the result it
// gives when the file names none.
struct FaultEntry {
  const char* name;
  qorsim::FaultKind kind;
  // FaultKindOf copies this out together with the kind; an explicit "result" then overwrites it.
  // 0x80004005 is kept as a signed number, -2147467259.
  std::int32_t defaultResult;
};
const FaultEntry kFaults[] = {
    {"fail", qorsim::FaultKind::Fail, static_cast<std::int32_t>(0x80004005u)},
    {"failWithObject", qorsim::FaultKind::FailWithObject, static_cast<std::int32_t>(0x80004005u)},
    {"succeedEmpty", qorsim::FaultKind::SucceedEmpty, 0},
    {"returnSuccess", qorsim::FaultKind::ReturnSuccess, 1},
    {"throw", qorsim::FaultKind::Throw, 0},
};

// Thrown to leave the nested reading at once. It holds no line or column: ReadScenario works these
// out from the pointer, so the reading code has only pointers to carry around.
struct Failure {
  std::string pointer;
  std::string message;
};

// Callers rely on this not returning: many go on to use a value or an iterator right after the
// check that would have failed, and some end with such a call in place of a `return`.
[[noreturn]] void Fail(const std::string& pointer, const std::string& message) {
  throw Failure{pointer, message};
}

// Integers and other numbers are named apart, so that 1.5 where an integer belongs reads "expected
// an integer, got a number".
std::string TypeName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    default:
      return "a value";
  }
}

[[noreturn]] void WrongType(const Json& v, const std::string& pointer, const char* expected) {
  Fail(pointer, std::string("expected ") + expected + ", got " + TypeName(v));
}

// The object ids known to the file, with their kinds and the object that
// declared each: a few bytes each, as there is one for every object.
struct IdInfo {
  ObjectKind kind;
  // For an id made by the world this is the index of the object it is made with, which lets a
  // message point at a place that exists in the file.
  std::uint32_t object;  // the declaring object's index
  bool made;             // made by the world along with that object
};

// The members of the document whose elements are built one at a time.
const std::vector<std::string> kSpanned = {"objects", "steps"};

// The places of the document outside the steps that a message about a run
// can name: the document, and the whole scenario's faults.
Places::Record DocumentPlaces(const std::vector<PathStep>& way) {
  if (way.empty()) return Places::Place;
  // The way to /faults/0 is a key and then an array index, so it has length 2. The list /faults
  // itself has length 1 and is not recorded.
  if (way.size() == 2 && !way[0].array && way[0].key == "faults" && way[1].array) {
    return Places::Entry;
  }
  return Places::No;
}

// The places of a step that a message about a run can name: the step, its
// faults and failCall, its expectation with each of its parts, sets and
// call lists, and the entries of these.
Places::Record StepPlaces(const std::vector<PathStep>& way) {
  // Ways are counted from the value being parsed and not from the document's root, so here the
  // empty way is the step itself.
  if (way.empty()) return Places::Place;
  // An index comes first only when the step is an array instead of an object. Nothing in it is a
  // place, and Step refuses it by its type.
  if (way[0].array) return Places::No;
  const std::string& field = way[0].key;
  // Of the step's direct fields only these two are places as a whole; for "faults" the list itself
  // is left out and only its entries count.
  if (way.size() == 1) return field == "failCall" || field == "expect" ? Places::Place : Places::No;
  if (field == "faults") return way.size() == 2 && way[1].array ? Places::Entry : Places::No;
  if (field != "expect" || way[1].array) return Places::No;
  if (way.size() == 2) return Places::Place;
  const std::string& part = way[1].key;
  const bool sets = part == "sets";
  if (!sets && part != "contentCalls" && part != "xManagerCalls") return Places::No;
  // The third step of the way is an object id used as a key, as in /expect/sets/ed.cso, so an
  // index here means the wrong shape.
  if (way[2].array) return Places::No;
  if (way.size() == 3) return Places::Place;
  // A set's received entries; a list's calls.
  if (sets) {
    // Relative to the step, /expect/sets/ed.cso/received/2 has the five parts "expect", "sets",
    // "ed.cso", "received" and the index 2.
    return way.size() == 5 && !way[3].array && way[3].key == "received" && way[4].array
               ? Places::Entry
               : Places::No;
  }
  // A call such as /expect/contentCalls/ed/0 has four parts, the last of them an index. What lies
  // inside the call is not recorded.
  return way.size() == 4 && way[3].array ? Places::Entry : Places::No;
}

// The arrays of a step that can hold as many entries as the world has
// objects, whose elements are built one at a time: the paths and objects it
// passes, a set's received entries and each list of expected calls.
bool LargeInStep(const std::vector<PathStep>& way) {
  // The arrays named below are reached through object keys alone. This test keeps nested ones out:
  // a single path inside "paths", or the "paths" of one expected X manager call, is built together
  // with the element that holds it.
  for (const PathStep& step : way) {
    if (step.array) return false;
  }
  if (way.size() == 1) return way[0].key == "paths" || way[0].key == "objects";
  if (way[0].key != "expect" || way.size() < 3) return false;
  // Length 4 is /expect/sets/<id>/received, and length 3 below is /expect/contentCalls/<id> or
  // /expect/xManagerCalls/<id>.
  if (way.size() == 4) return way[1].key == "sets" && way[3].key == "received";
  return way.size() == 3 && (way[1].key == "contentCalls" || way[1].key == "xManagerCalls");
}

// The number of values in `v`, itself included.
std::size_t ValueCount(const Json& v) {
  // A plain value counts as 1, and {"a": [1, 2]} as 4: the object, the array and two numbers. The
  // recursion goes no deeper than the text nests, which kMaxNesting bounds.
  std::size_t n = 1;
  if (v.is_structured()) {
    for (const Json& e : v) n += ValueCount(e);
  }
  return n;
}

// Reads one outlined document, once. It keeps references to the scenario, the spans and the
// extras, so these must outlive it. The order of work matters: m_ids must be complete before a
// reference is looked up, the objects must be read before the expectations that ask what an object
// offers, and m_left belongs to the step being read.
class Reader {
 public:
  Reader(Scenario& out, std::string_view text, const std::vector<std::vector<Span>>& spans,
         const ReadExtras& extras)
      : m_out(out), m_parser(text), m_spans(spans), m_extras(extras) {}

  // Fields are taken in the order written here and not in that of the file. With several errors in
  // a scenario, the one reported is the first that this sequence meets.
  void Read(const Json& root) {
    if (!root.is_object()) WrongType(root, "", "an object");
    CheckFields(
        root, "",
        {"$schema", "description", "objects", "currentEditor", "currentLayout", "faults", "steps"});
    // Read for its type only; the value is dropped.
    if (root.contains("$schema")) String(root["$schema"], "/$schema");
    if (root.contains("description")) {
      m_out.description = String(root["description"], "/description");
    }
    const Json& objects = Required(root, "", "objects");
    if (!objects.is_array()) WrongType(objects, "/objects", "an array");
    // The spans stand in the order of kSpanned: "objects" at 0 and "steps" at 1. A change to that
    // list must be carried over to both indexes used here.
    const std::vector<Span>& objectSpans = m_spans[0];
    DeclareIds(objectSpans);
    // The second pass over the objects. Each is built again from its span instead of being kept
    // from the first pass, so that only one is held at a time. It has to wait for the whole first
    // pass, as object 0 may refer to object 5.
    for (std::size_t i = 0; i < objectSpans.size(); ++i) {
      ReadObject(Part(objectSpans[i]), PointerAppend("/objects", i), m_out.objects[i]);
    }
    if (root.contains("currentEditor")) {
      m_out.currentEditor =
          RefOfKind(root["currentEditor"], "/currentEditor", true, "an editor", IsEditorKind);
    }
    if (root.contains("currentLayout")) {
      m_out.currentLayout = RefOfKind(root["currentLayout"], "/currentLayout", true, "a layout",
                                      [](ObjectKind k) { return k == ObjectKind::Layout; });
    }
    if (root.contains("faults")) m_out.faults = Faults(root["faults"], "/faults");
    const Json& steps = Required(root, "", "steps");
    if (!steps.is_array()) WrongType(steps, "/steps", "an array");
    const std::vector<Span>& stepSpans = m_spans[1];
    // An empty "steps" has the right type and would pass every check above, so it needs this test
    // of its own.
    if (stepSpans.empty()) Fail("/steps", "a scenario needs at least one step");
    m_out.steps.reserve(stepSpans.size());
    for (std::size_t i = 0; i < stepSpans.size(); ++i) {
      const std::string pointer = PointerAppend("/steps", i);
      // Part files the step's unbuilt arrays here by pointer. Dropping those of the step before
      // keeps the map from growing with the number of steps.
      m_left.clear();
      // The built step is a temporary that is gone after this statement, so Step copies what it
      // keeps and must not hold a reference into it.
      m_out.steps.push_back(Step(Part(stepSpans[i], pointer, StepPlaces, LargeInStep), pointer));
    }
  }

 private:
  // One object or step of the document, built; its places recorded.
  Json Part(Span span, const std::string& pointer = std::string(),
            const Places::Chooser& choose = nullptr, const SpanChooser& leave = nullptr) {
    // Only a step comes with choosers for places and for arrays to leave unbuilt. Objects and
    // single elements are parsed with neither.
    Json part = m_parser.Parse(span, pointer, choose, m_extras.places, leave, &m_left);
    // Every value built passes through here, so an object is reported twice, once for each pass,
    // and an element left unbuilt in its step is reported when Elements builds it.
    if (m_extras.partBuilt) m_extras.partBuilt(ValueCount(part));
    return part;
  }

  // Calls `each(element, index)` for each element of the array `v` at
  // `pointer`, building them one at a time where the step's reading left
  // them unbuilt.
  template <class Each>
  void Elements(const Json& v, const std::string& pointer, Each each) {
    // The pointer is the key, so a caller must pass exactly the one under which the step's parsing
    // filed the array. Arrays that were built as usual are not in the map and are walked in place.
    auto left = m_left.find(pointer);
    if (left == m_left.end()) {
      for (std::size_t i = 0; i < v.size(); ++i) each(v[i], i);
      return;
    }
    // Their text was checked with the rest: each is built as it comes.
    const std::vector<Span>& spans = left->second;
    // The list of spans is used where it lies in m_left, so nothing that `each` does may clear the
    // map; Read clears it only between steps.
    for (std::size_t i = 0; i < spans.size(); ++i) each(Part(spans[i]), i);
  }

  // The size of `v` is no guide when its elements were left as spans, so code that reserves room
  // for an array that may be large asks here instead.
  std::size_t Count(const Json& v, const std::string& pointer) const {
    auto left = m_left.find(pointer);
    return left == m_left.end() ? v.size() : left->second.size();
  }

  // ---- fields

  template <class Known>
  static void CheckFields(const Json& obj, const std::string& pointer, Known known) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      if (!known(it.key())) {
        // The error points at the unknown field itself and not at the object around it, so the
        // position found for it is that of the field.
        Fail(PointerAppend(pointer, it.key()), "unknown field \"" + it.key() + "\"");
      }
    }
  }

  static void CheckFields(const Json& obj, const std::string& pointer,
                          std::initializer_list<const char*> allowed) {
    CheckFields(obj, pointer, [&](const std::string& key) {
      // `key` is a std::string, so each `const char*` is compared by its text and not by its
      // address.
      return std::find(allowed.begin(), allowed.end(), key) != allowed.end();
    });
  }

  // A field that is present with the value null counts as found; whether null will do is for the
  // caller's type check. The result refers into `obj` and lasts only as long as that does.
  static const Json& Required(const Json& obj, const std::string& pointer, const char* name) {
    auto it = obj.find(name);
    if (it == obj.end()) Fail(pointer, std::string("missing field \"") + name + "\"");
    return *it;
  }

  static std::string String(const Json& v, const std::string& pointer) {
    if (!v.is_string()) WrongType(v, pointer, "a string");
    return v.get<std::string>();
  }

  static bool Bool(const Json& v, const std::string& pointer) {
    if (!v.is_boolean()) WrongType(v, pointer, "a boolean");
    return v.get<bool>();
  }

  // An integer as JSON Schema sees one: also a number with no fractional
  // part (1.0, 1e2).
  static bool IsInteger(const Json& v) {
    // This holds for signed and unsigned numbers alike.
    if (v.is_number_integer()) return true;
    if (!v.is_number_float()) return false;
    const double d = v.get<double>();
    // The test for finite comes first because an infinite value equals its own floor. 100.0
    // passes, and 1.5 fails as its floor is 1.
    return std::isfinite(d) && std::floor(d) == d;
  }

  // Both bounds are included. Each way a number can be stored is brought into range before it is
  // converted, because a conversion first could turn a value far outside into one that looks
  // valid.
  static long long Integer(const Json& v, const std::string& pointer, long long low,
                           long long high) {
    if (!IsInteger(v)) WrongType(v, pointer, "an integer");
    if (v.is_number_float()) {
      const double d = v.get<double>();
      // The range is checked while the value is still a double, since converting a double that
      // does not fit a long long is undefined. 1e2 comes out as 100, while 1e10 is refused where
      // the upper bound is that of an int.
      if (d < static_cast<double>(low) || d > static_cast<double>(high)) {
        Fail(pointer, "expected an integer from " + std::to_string(low) + " to " +
                          std::to_string(high) + ", got " + v.dump());
      }
      return static_cast<long long>(d);
    }
    // Such a value would turn negative as a long long: 18446744073709551615 would become -1, which
    // a fault's "times" accepts. It is therefore refused before the conversion below.
    if (v.is_number_unsigned() &&
        v.get<unsigned long long>() >
            static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
      Fail(pointer, "expected an integer from " + std::to_string(low) + " to " +
                        std::to_string(high) + ", got " + v.dump());
    }
    const long long n = v.get<long long>();
    if (n < low || n > high) {
      Fail(pointer, "expected an integer from " + std::to_string(low) + " to " +
                        std::to_string(high) + ", got " + std::to_string(n));
    }
    return n;
  }

  static int Int(const Json& v, const std::string& pointer) {
    return static_cast<int>(
        Integer(v, pointer, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  }

  // Takes a result as a name, as hexadecimal text or as a number. All three end as the same signed
  // 32-bit value.
  static std::int32_t Result(const Json& v, const std::string& pointer) {
    if (v.is_string()) {
      std::int32_t hr = 0;
      if (!ResultByName(v.get<std::string>(), hr)) {
        Fail(pointer, "unknown result \"" + v.get<std::string>() +
                          "\" (a name such as \"E_FAIL\", or hexadecimal such as \"0x80004005\")");
      }
      return hr;
    }
    if (IsInteger(v)) {
      // The range runs from the smallest signed to the largest unsigned 32-bit number, so that a
      // result can be written either way: -2147467259 and 2147500037 both mean 0x80004005.
      const long long n = Integer(v, pointer, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::uint32_t>::max());
      // Going through the unsigned type keeps the low 32 bits: 2147500037 becomes -2147467259, and
      // a negative number comes back as it was.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
    }
    WrongType(v, pointer, "a result (a name, a hexadecimal string or an integer)");
  }

  const Json& Array(const Json& v, const std::string& pointer) {
    if (!v.is_array()) WrongType(v, pointer, "an array");
    return v;
  }

  // ---- ids

  // What a person can tell apart in a path of ids joined by "/": no
  // invisible character, no mark that would join the "/" before it.
  static bool ValidId(const std::string& id) {
    // The empty string is how a Ref says null, and "*" is a key with a meaning of its own among
    // the occurrence lists, so neither may name an object.
    if (id.empty() || id == "*") return false;
    // The parser has checked that the text is UTF-8.
    for (std::size_t i = 0; i < id.size();) {
      // Taken before the call below, which moves `i` past the whole code point; the loop has no
      // other step.
      const bool first = i == 0;
      const char32_t c = NextCodePoint(id, i);
      // PathText splits at "/", so an id that held one could not be found again in a path. A
      // combining mark is refused only at the start, because a later one joins a character of the
      // id itself.
      if (c == U'/' || IsInvisible(c) || (first && IsCombiningMark(c))) return false;
    }
    return true;
  }

  void Declare(const std::string& id, ObjectKind kind, std::size_t object, bool made = false) {
    // When the id is taken, emplace leaves the first entry as it was, and `it` leads to it for the
    // message. For example, an editor "ed" at index 0 makes "ed.cso"; an object declared as
    // "ed.cso" at index 1 then fails at /objects/1/id, with /objects/0/id named as the first
    // place.
    auto [it, fresh] = m_ids.emplace(id, IdInfo{kind, static_cast<std::uint32_t>(object), made});
    if (!fresh) {
      Fail(IdPointer(object), "duplicate object id \"" + id + "\", first declared at " +
                                  IdPointer(it->second.object) + MadeNote(it->second));
    }
  }

  static std::string IdPointer(std::size_t object) {
    return PointerAppend("/objects", object) + "/id";
  }

  // What made an object that the world makes along with another one.
  std::string MadeNote(const IdInfo& info) const {
    if (!info.made) return std::string();
    // The spec's id and kind are already set here, as DeclareIds fills them in before it calls
    // Declare. Only editors and adapter types make further objects, so what is not an editor is an
    // adapter type.
    const ObjectSpec& with = m_out.objects[info.object];
    return IsEditorKind(with.kind) ? " (made with editor \"" + with.id + "\")"
                                   : " (made with adapter type \"" + with.id + "\")";
  }

  // The declaring object's fields; null for one that the world makes.
  const ObjectSpec* SpecOf(const IdInfo& info) const {
    return info.made ? nullptr : &m_out.objects[info.object];
  }

  // Two ids that look the same would read as one in every path and
  // mismatch. An ASCII id is its own skeleton: only the others are kept.
  void Distinct(const std::string& id, const std::string& pointer) {
    // In UTF-8 every byte of a character outside ASCII has its top bit set, so testing the bytes
    // is enough.
    const bool ascii = std::all_of(id.begin(), id.end(), [](char c) { return (c & 0x80) == 0; });
    // While no id outside ASCII has been kept there is nothing an ASCII id could be mistaken for.
    // A file with ASCII ids alone always leaves here.
    if (ascii && m_lookAlikes.empty()) return;
    std::u32string skeleton = ascii ? std::u32string(id.begin(), id.end()) : Skeleton(id);
    auto it = m_lookAlikes.find(skeleton);
    // The same id given twice is let through, so that Declare can report it as a duplicate and not
    // as a look-alike of itself.
    if (it != m_lookAlikes.end() && it->second.id != id) LooksLike(id, pointer, it->second);
    if (ascii) return;
    // ASCII ids are not in m_lookAlikes, so one declared earlier has to be looked for in m_ids. An
    // ASCII id that comes after its look-alike is caught by the search above instead. The two
    // searches together cover both orders.
    if (std::all_of(skeleton.begin(), skeleton.end(), [](char32_t c) { return c < 0x80; })) {
      const std::string plain(skeleton.begin(), skeleton.end());
      auto known = m_ids.find(plain);
      if (known != m_ids.end()) {
        LooksLike(id, pointer, Declared{plain, IdPointer(known->second.object)});
      }
    }
    m_lookAlikes.emplace(std::move(skeleton), Declared{id, pointer});
  }

  struct Declared {
    std::string id;
    std::string pointer;
  };

  [[noreturn]] static void LooksLike(const std::string& id, const std::string& pointer,
                                     const Declared& other) {
    Fail(pointer, "object id \"" + id + "\" looks the same as \"" + other.id + "\", declared at " +
                      other.pointer + " (" + LookAlikeDifference(id, other.id) + ")");
  }

  // The first pass: takes each object's id and kind, and adds the ids of what the world makes with
  // it. The other fields wait for ReadObject, since they may name objects that are declared
  // further down.
  void DeclareIds(const std::vector<Span>& objects) {
    // Sized at once and not grown, so that index i here is the object at /objects/i. IdInfo relies
    // on this when it stores an index in place of the spec.
    m_out.objects.resize(objects.size());
    // Room only and no limit: an editor takes three entries, an adapter type two and any other
    // object one.
    m_ids.reserve(objects.size() * 2);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const std::string pointer = PointerAppend("/objects", i);
      const Json o = Part(objects[i]);
      if (!o.is_object()) WrongType(o, pointer, "an object");
      ObjectSpec& spec = m_out.objects[i];
      spec.pointer = pointer;
      spec.id = String(Required(o, pointer, "id"), pointer + "/id");
      if (!ValidId(spec.id)) {
        Fail(pointer + "/id", "invalid object id \"" + spec.id +
                                  "\" (not empty, not \"*\", no \"/\", no white space, control, "
                                  "format or other invisible character, not starting with a "
                                  "combining mark)");
      }
      const std::string kind = String(Required(o, pointer, "kind"), pointer + "/kind");
      bool known = false;
      for (const KindEntry& k : kKinds) {
        if (kind == k.name) {
          spec.kind = k.kind;
          known = true;
        }
      }
      if (!known) Fail(pointer + "/kind", "unknown kind \"" + kind + "\"");
      Distinct(spec.id, pointer + "/id");
      Declare(spec.id, spec.kind, i);
      // Objects that the world makes along with this one.
      if (IsEditorKind(spec.kind)) {
        // An editor "ed" brings "ed.cso" and "ed.hso". They have no entry in "objects", yet
        // fields, faults and expectations can name them like other ids because they are in m_ids.
        Declare(spec.id + ".cso", ObjectKind::SelectionSet, i, true);
        Declare(spec.id + ".hso", ObjectKind::HighlightSet, i, true);
      } else if (spec.kind == ObjectKind::AdpType) {
        Declare(spec.id + ".type", ObjectKind::Plain, i, true);
      }
    }
  }

  // Fails on an id that is not declared, so callers can use the result without a test. Some call
  // it for this check alone.
  const IdInfo& Known(const std::string& id, const std::string& pointer) const {
    auto it = m_ids.find(id);
    if (it == m_ids.end()) Fail(pointer, "unknown object id \"" + id + "\"" + Suggest(id));
    return it->second;
  }

  // " (did you mean "X"?)" for the declared id closest to `id`, when one is
  // close; else nothing.
  std::string Suggest(const std::string& id) const {
    // Every id is copied, which is acceptable because this runs only once a lookup has failed and
    // the reading is about to end.
    std::vector<std::string> ids;
    ids.reserve(m_ids.size());
    for (const auto& entry : m_ids) ids.push_back(entry.first);
    return DidYouMean(id, ids);
  }

  // An object id, or null (the empty Ref) when `nullable`.
  Ref RefTo(const Json& v, const std::string& pointer, bool nullable) const {
    if (v.is_null() && nullable) return Ref();
    if (!v.is_string()) {
      WrongType(v, pointer,
                nullable ? "an object id (a string) or null" : "an object id (a string)");
    }
    const std::string id = v.get<std::string>();
    Known(id, pointer);
    return id;
  }

  template <class Accept>
  Ref RefOfKind(const Json& v, const std::string& pointer, bool nullable, const char* what,
                Accept accept) const {
    // RefTo has already looked the id up, so at() below cannot fail. A null that was allowed is an
    // empty Ref, has no kind and skips the check.
    const Ref id = RefTo(v, pointer, nullable);
    if (!id.empty() && !accept(m_ids.at(id).kind)) {
      Fail(pointer, "object \"" + id + "\" is not " + what);
    }
    return id;
  }

  // `nullEntries` is about the entries; the list itself must be an array in either case. The
  // entries go through Elements, so the list may be one that was left unbuilt in its step.
  std::vector<Ref> RefList(const Json& v, const std::string& pointer, bool nullEntries) {
    if (!v.is_array()) WrongType(v, pointer, "an array of object ids");
    std::vector<Ref> out;
    out.reserve(Count(v, pointer));
    Elements(v, pointer, [&](const Json& e, std::size_t i) {
      out.push_back(RefTo(e, PointerAppend(pointer, i), nullEntries));
    });
    return out;
  }

  // A path of ids written "a/b/c", each id known.
  std::string PathText(const Json& v, const std::string& pointer) const {
    const std::string text = String(v, pointer);
    if (text.empty()) Fail(pointer, "empty path (object ids joined by \"/\")");
    std::size_t start = 0;
    // The `<=` is there for a slash at the end. In "a/" the first round takes "a" and sets `start`
    // to 2, the size of the text; one more round then finds an empty id and fails. In "a/b" the
    // round for "b" sets `start` to 4, past the size 3, and the loop ends.
    while (start <= text.size()) {
      std::size_t slash = text.find('/', start);
      if (slash == std::string::npos) slash = text.size();
      const std::string id = text.substr(start, slash - start);
      if (id.empty()) Fail(pointer, "empty id in path \"" + text + "\"");
      if (m_ids.find(id) == m_ids.end()) {
        Fail(pointer, "unknown object id \"" + id + "\" in path \"" + text + "\"" + Suggest(id));
      }
      start = slash + 1;
    }
    // The text is kept as written: the splitting served only to check the ids.
    return text;
  }

  // ---- objects

  // Interface names; `indexed` false: one name at `pointer` itself.
  std::vector<int> Interfaces(const Json& v, const std::string& pointer, bool indexed = true) {
    if (!v.is_array()) WrongType(v, pointer, "an array of interface names");
    std::vector<int> out;
    const std::vector<std::string>& names = InterfaceNames();
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::string p = indexed ? PointerAppend(pointer, i) : pointer;
      const std::string name = String(v[i], p);
      int found = -1;
      for (std::size_t n = 0; n < names.size(); ++n) {
        // The position in InterfaceNames is the number stored. Offers compares it with a
        // qorsim::Iface converted to int, which works only while both keep the same order.
        if (names[n] == name) found = static_cast<int>(n);
      }
      if (found < 0) Fail(p, "unknown interface \"" + name + "\"");
      out.push_back(found);
    }
    return out;
  }

  void ReadObject(const Json& o, const std::string& pointer, ObjectSpec& s) {
    // "id" and "kind" are allowed by hand because DeclareIds has read them; all other fields come
    // from kObjectFields. A field added to that table is therefore accepted here and read by the
    // loop below with no change to this method.
    CheckFields(o, pointer, [](const std::string& key) {
      if (key == "id" || key == "kind") return true;
      for (const ObjectField& f : kObjectFields) {
        if (key == f.name) return true;
      }
      return false;
    });
    for (const ObjectField& f : kObjectFields) {
      auto it = o.find(f.name);
      if (it != o.end()) ReadField(f, *it, PointerAppend(pointer, f.name), s);
    }
  }

  // The table entry holds pointers to members of ObjectSpec, and its type decides which of them is
  // used. An entry must therefore set the pointer that goes with its type. The kind in `s` is
  // known from the first pass, so rules that depend on it can be checked here.
  void ReadField(const ObjectField& f, const Json& v, const std::string& p, ObjectSpec& s) {
    switch (f.type) {
      case FieldType::Interfaces:
        s.*f.interfaces = Interfaces(v, p);
        break;
      case FieldType::Bool:
        s.*f.flag = Bool(v, p);
        // Only `true` is refused for a kind without an identifier; `false` says nothing untrue
        // about it and passes.
        if (f.rule == FieldRule::PlmIdentifier && *(s.*f.flag) && !HasPlmIdentifier(s.kind)) {
          Fail(p,
               std::string("an object of kind \"") + KindName(s.kind) + "\" has no PLM identifier");
        }
        break;
      case FieldType::Result:
        // Results and plain integers share the same kind of member. They differ in what may be
        // written: a result can also be a name or hexadecimal text.
        s.*f.number = Result(v, p);
        break;
      case FieldType::Int:
        s.*f.number = Int(v, p);
        break;
      case FieldType::String:
        s.*f.text = String(v, p);
        break;
      case FieldType::Ref:
        s.*f.text = RefByRule(v, p, f.rule);
        break;
      case FieldType::RefList: {
        // Only a list of windows may hold nulls. Its kinds are checked once the whole list is
        // read, so an unknown id late in the list is reported before an object of the wrong kind
        // early in it.
        const bool windows = f.rule == FieldRule::Windows;
        s.*f.list = RefList(v, p, windows);
        const std::vector<Ref>& list = *(s.*f.list);
        for (std::size_t i = 0; windows && i < list.size(); ++i) {
          if (!list[i].empty() && m_ids.at(list[i]).kind != ObjectKind::Window) {
            Fail(PointerAppend(p, i), "object \"" + list[i] + "\" is not a window");
          }
        }
        break;
      }
      case FieldType::Occurrences:
        if (!v.is_object()) WrongType(v, p, "an object of occurrence lists by root id");
        (s.*f.occurrences).emplace();
        for (auto it = v.begin(); it != v.end(); ++it) {
          const std::string kp = PointerAppend(p, it.key());
          // "*" is no id, so it is not looked up, and it is stored as the empty Ref: {"*": ["a"]}
          // gives one pair of an empty root and the list with "a". No declared id is empty, so the
          // two cannot be confused.
          if (it.key() != "*") Known(it.key(), kp);
          (s.*f.occurrences)
              ->emplace_back(it.key() == "*" ? Ref() : it.key(), RefList(it.value(), kp, false));
        }
        break;
    }
  }

  // Each rule accepts null. A rule with no case of its own puts no condition on the object's kind.
  Ref RefByRule(const Json& v, const std::string& p, FieldRule rule) const {
    switch (rule) {
      case FieldRule::Editor:
        return RefOfKind(v, p, true, "an editor", IsEditorKind);
      case FieldRule::SelectionSet:
        return RefOfKind(v, p, true, "a selection set",
                         [](ObjectKind k) { return k == ObjectKind::SelectionSet; });
      case FieldRule::HighlightSet:
        return RefOfKind(v, p, true, "a highlight set",
                         [](ObjectKind k) { return k == ObjectKind::HighlightSet; });
      default:
        return RefTo(v, p, true);
    }
  }

  // ---- faults

  FaultSpec Fault(const Json& f, const std::string& pointer) {
    if (!f.is_object()) WrongType(f, pointer, "an object");
    CheckFields(f, pointer, {"op", "target", "kind", "result", "times", "through"});
    FaultSpec s;
    s.pointer = pointer;
    s.op = String(Required(f, pointer, "op"), pointer + "/op");
    if (s.op.empty()) Fail(pointer + "/op", "empty operation name");
    const std::vector<std::string>& ops = qorsim::OperationNames();
    // The name must be one that the world knows, so a misspelt operation is an error here and not
    // a fault that silently never acts.
    if (std::find(ops.begin(), ops.end(), s.op) == ops.end()) {
      Fail(pointer + "/op",
           "unknown platform operation \"" + s.op + "\"" + DidYouMean(s.op, ops, true, true));
    }
    if (f.contains("target")) s.target = RefTo(f["target"], pointer + "/target", true);
    // Sets both the kind and its default result, so an explicit "result" has to be read after it
    // or it would be overwritten.
    FaultKindOf(Required(f, pointer, "kind"), pointer + "/kind", s.kind, s.result);
    if (f.contains("result")) s.result = Result(f["result"], pointer + "/result");
    if (f.contains("through")) {
      const Json& through = f["through"];
      if (!through.is_string()) WrongType(through, pointer + "/through", "an interface name");
      // The single name is wrapped in an array so that it can go through the same lookup as the
      // lists. With `indexed` false an error points at /through and not at a /through/0 that the
      // file does not have. One name in gives one number out, so front() is valid.
      s.through = Interfaces(Json::array({through}), pointer + "/through", false).front();
    }
    if (f.contains("times")) {
      s.times = static_cast<int>(
          Integer(f["times"], pointer + "/times", -1, std::numeric_limits<int>::max()));
      // Zero lies inside the range from -1 asked for above, so it needs its own test.
      if (s.times == 0) {
        Fail(pointer + "/times",
             "a fault that takes 0 calls never acts (-1: every call, or 1 or more)");
      }
    }
    NoResultForARaise(f, pointer, s.kind);
    return s;
  }

  // A raise returns nothing: a result given with it would never be seen.
  static void NoResultForARaise(const Json& fault, const std::string& pointer,
                                qorsim::FaultKind kind) {
    // Looks at the field in the file and not at the stored result, which for a raise holds the
    // table's default of 0.
    if (kind == qorsim::FaultKind::Throw && fault.contains("result")) {
      Fail(pointer + "/result", "a fault of kind \"throw\" raises and returns no result");
    }
  }

  // A fault kind and its default result.
  static void FaultKindOf(const Json& v, const std::string& pointer, qorsim::FaultKind& kind,
                          std::int32_t& result) {
    const std::string name = String(v, pointer);
    // Both outputs are written together on a match; with no match they stay untouched and the
    // reading fails.
    for (const FaultEntry& e : kFaults) {
      if (name == e.name) {
        kind = e.kind;
        result = e.defaultResult;
        return;
      }
    }
    Fail(pointer, "unknown fault kind \"" + name + "\"");
  }

  std::vector<FaultSpec> Faults(const Json& v, const std::string& pointer) {
    if (!v.is_array()) WrongType(v, pointer, "an array");
    std::vector<FaultSpec> out;
    // Walks the array directly: "faults" is not among the arrays that LargeInStep leaves unbuilt.
    for (std::size_t i = 0; i < v.size(); ++i)
      out.push_back(Fault(v[i], PointerAppend(pointer, i)));
    return out;
  }

  // ---- steps

  std::vector<PathSpec> Paths(const Json& v, const std::string& pointer) {
    if (!v.is_array()) WrongType(v, pointer, "an array of paths");
    std::vector<PathSpec> out;
    out.reserve(Count(v, pointer));
    Elements(v, pointer, [&](const Json& e, std::size_t i) {
      const std::string p = PointerAppend(pointer, i);
      PathSpec path;
      // A null path and an empty one are different inputs: null sets the flag, while [] gives a
      // path with no ids and leaves the flag alone.
      if (e.is_null()) {
        path.null = true;
      } else {
        if (!e.is_array()) WrongType(e, p, "a path (an array of object ids) or null");
        path.ids = RefList(e, p, true);
        for (std::size_t j = 0; j < path.ids.size(); ++j) {
          const Ref& id = path.ids[j];
          // Null entries are allowed within a path and have no kind to check. Each id was looked
          // up by RefList, so at() finds it.
          if (!id.empty() && !HasPlmIdentifier(m_ids.at(id).kind)) {
            Fail(PointerAppend(p, j), "object \"" + id + "\" has no PLM identifier");
          }
        }
      }
      out.push_back(std::move(path));
    });
    return out;
  }

  // The member that is called decides which other fields are required, optional or refused.
  // Faults, failCall, expectation and update are read the same way for all members.
  StepSpec Step(const Json& st, const std::string& pointer) {
    if (!st.is_object()) WrongType(st, pointer, "an object");
    CheckFields(st, pointer, [](const std::string& key) {
      return std::any_of(std::begin(kStepFields), std::end(kStepFields),
                         [&key](const char* name) { return key == name; });
    });
    StepSpec s;
    s.pointer = pointer;
    if (st.contains("title")) s.title = String(st["title"], pointer + "/title");
    const std::string call = String(Required(st, pointer, "call"), pointer + "/call");
    // Refuses a field by its presence, so even a null value is an error. An input that the call
    // would ignore is thus reported instead of being dropped.
    auto notFor = [&](const char* field) {
      if (st.contains(field)) {
        Fail(PointerAppend(pointer, field),
             std::string("field \"") + field + "\" does not apply to " + call);
      }
    };
    if (call == "XHighlightSelection") {
      notFor("editor");
      notFor("paths");
      if (st.contains("objects") && st.contains("object")) {
        Fail(pointer + "/object", "give either \"objects\" or \"object\", not both");
      }
      // "XHighlightSelection" stands for two members, and the field given picks one. A null
      // "object" still counts as given and passes a null object. With neither field, the error is
      // that "objects" is missing.
      if (st.contains("object")) {
        s.member = Member::SelectionObject;
        s.object = RefTo(st["object"], pointer + "/object", true);
      } else {
        s.member = Member::SelectionList;
        s.objects = RefList(Required(st, pointer, "objects"), pointer + "/objects", true);
      }
      s.mode = Int(Required(st, pointer, "mode"), pointer + "/mode");
    } else if (call == "XHighlightInKSREditor" || call == "XHighlightInRFLPEditor") {
      notFor("objects");
      notFor("object");
      s.member = call == "XHighlightInKSREditor" ? Member::InKSREditor : Member::InRFLPEditor;
      s.editor = RefOfKind(Required(st, pointer, "editor"), pointer + "/editor", true, "an editor",
                           IsEditorKind);
      s.paths = Paths(Required(st, pointer, "paths"), pointer + "/paths");
      // Only the KSR member takes a mode. It is required there and refused for the RFLP member.
      if (s.member == Member::InKSREditor) {
        s.mode = Int(Required(st, pointer, "mode"), pointer + "/mode");
      } else {
        notFor("mode");
      }
    } else {
      Fail(pointer + "/call", "unknown member \"" + call +
                                  "\" (XHighlightSelection, XHighlightInKSREditor or "
                                  "XHighlightInRFLPEditor)");
    }
    if (st.contains("clearFaults"))
      s.clearFaults = Bool(st["clearFaults"], pointer + "/clearFaults");
    if (st.contains("faults")) s.faults = Faults(st["faults"], pointer + "/faults");
    if (st.contains("failCall")) {
      const Json& fc = st["failCall"];
      const std::string p = pointer + "/failCall";
      if (!fc.is_object()) WrongType(fc, p, "an object");
      CheckFields(fc, p, {"call", "kind", "result", "andAfter"});
      FailCallSpec f;
      f.pointer = p;
      // The count starts at 1, and the upper bound of an int also fits a long, so the conversion
      // loses nothing.
      f.call = static_cast<long>(
          Integer(Required(fc, p, "call"), p + "/call", 1, std::numeric_limits<int>::max()));
      // The result for a failCall that names neither a kind nor a result. A kind replaces it with
      // that kind's default, and an explicit "result" replaces either, so these three steps must
      // stay in this order.
      f.result = static_cast<std::int32_t>(0x80004005u);
      if (fc.contains("kind")) FaultKindOf(fc["kind"], p + "/kind", f.kind, f.result);
      if (fc.contains("result")) f.result = Result(fc["result"], p + "/result");
      if (fc.contains("andAfter")) f.andAfter = Bool(fc["andAfter"], p + "/andAfter");
      NoResultForARaise(fc, p, f.kind);
      s.failCall = f;
    }
    if (st.contains("expect")) s.expect = ReadExpect(st["expect"], pointer + "/expect");
    if (st.contains("update")) s.update = Bool(st["update"], pointer + "/update");
    return s;
  }

  Expect ReadExpect(const Json& e, const std::string& pointer) {
    if (!e.is_object()) WrongType(e, pointer, "an object");
    CheckFields(e, pointer, {"result", "sets", "contentCalls", "xManagerCalls"});
    Expect x;
    x.pointer = pointer;
    if (e.contains("result")) {
      x.resultPointer = pointer + "/result";
      // Tested before Result is tried, because Result reads a string only as the name of a result
      // or as hexadecimal. The two outcomes exclude each other: either `exception` is set or
      // `result` is.
      if (e["result"].is_string() && e["result"].get<std::string>() == "exception") {
        x.exception = true;
      } else {
        x.result = Result(e["result"], x.resultPointer);
      }
    }
    if (e.contains("sets")) {
      const Json& sets = e["sets"];
      const std::string p = pointer + "/sets";
      if (!sets.is_object()) WrongType(sets, p, "an object of sets by id");
      // Set even when the object is empty, so that "sets": {} can be told from a step that has no
      // "sets".
      x.sets.emplace();
      for (auto it = sets.begin(); it != sets.end(); ++it) {
        const std::string sp = PointerAppend(p, it.key());
        // The sets that come with an editor are found here too, so "ed.cso" is a valid key when
        // "ed" is an editor.
        const IdInfo& info = Known(it.key(), sp);
        if (info.kind != ObjectKind::SelectionSet && info.kind != ObjectKind::HighlightSet) {
          Fail(sp, "object \"" + it.key() + "\" is not a selection or highlight set");
        }
        const Json& v = it.value();
        if (!v.is_object()) WrongType(v, sp, "an object");
        CheckFields(v, sp, {"received", "emptied", "dispatched"});
        SetExpect set;
        set.id = it.key();
        set.pointer = sp;
        if (v.contains("received")) {
          // Elements and Count look this string up in m_left, so it must be the same pointer under
          // which the parser filed the array, with the id added by PointerAppend.
          const std::string rsp = sp + "/received";
          const Json& r = Array(v["received"], rsp);
          set.received.reserve(Count(r, rsp));
          Elements(r, rsp, [&](const Json& entry, std::size_t i) {
            const std::string rp = PointerAppend(rsp, i);
            if (!entry.is_object()) WrongType(entry, rp, "an object");
            CheckFields(entry, rp, {"path", "flag"});
            ReceivedExpect re;
            re.path = PathText(Required(entry, rp, "path"), rp + "/path");
            if (entry.contains("flag")) re.flag = Int(entry["flag"], rp + "/flag");
            set.received.push_back(std::move(re));
          });
        }
        if (v.contains("emptied")) set.emptied = Int(v["emptied"], sp + "/emptied");
        if (v.contains("dispatched")) set.dispatched = Int(v["dispatched"], sp + "/dispatched");
        x.sets->push_back(std::move(set));
      }
    }
    if (e.contains("contentCalls")) {
      x.contentCalls = Calls(e["contentCalls"], pointer + "/contentCalls", true);
    }
    if (e.contains("xManagerCalls")) {
      x.xManagerCalls = Calls(e["xManagerCalls"], pointer + "/xManagerCalls", false);
    }
    return x;
  }

  // Reads both kinds of call list, as they differ only in who may receive the calls and in the
  // shape of one call. `content` picks between them and decides whether `content` or `xPaths` of
  // the result is filled.
  std::vector<CallsExpect> Calls(const Json& v, const std::string& pointer, bool content) {
    if (!v.is_object()) WrongType(v, pointer, "an object of call lists by object id");
    std::vector<CallsExpect> out;
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string op = PointerAppend(pointer, it.key());
      const IdInfo& info = Known(it.key(), op);
      // An object that cannot receive such calls would make the expectation impossible to meet, so
      // it is refused while reading and not left to show up as a mismatch in the run.
      if (content && !ReceivesContentCalls(info)) {
        Fail(op, "object \"" + it.key() +
                     "\" cannot receive content highlight calls (only an editor or object editor "
                     "that offers ContentHighlight can)");
      }
      if (!content && !ReceivesXManagerCalls(it.key(), info)) {
        Fail(op, "object \"" + it.key() +
                     "\" cannot receive X manager calls (only the edited object of an object "
                     "editor, when it offers KeloXManager, can)");
      }
      CallsExpect c;
      c.id = it.key();
      c.pointer = op;
      const Json& calls = Array(it.value(), op);
      Elements(calls, op, [&](const Json& call, std::size_t i) {
        const std::string cp = PointerAppend(op, i);
        if (!call.is_object()) WrongType(call, cp, "an object");
        if (content) {
          CheckFields(call, cp, {"components", "scope", "select"});
          ContentExpect ce;
          // No null entries here: each component must be a declared id.
          const std::vector<Ref> ids =
              RefList(Required(call, cp, "components"), cp + "/components", false);
          ce.components.assign(ids.begin(), ids.end());
          ce.scope = Int(Required(call, cp, "scope"), cp + "/scope");
          ce.select = Bool(Required(call, cp, "select"), cp + "/select");
          c.content.push_back(std::move(ce));
        } else {
          CheckFields(call, cp, {"paths"});
          const std::string pp = cp + "/paths";
          const Json& paths = Array(Required(call, cp, "paths"), pp);
          std::vector<std::vector<std::string>> names;
          // These paths lie inside a call, which is built whole, so they are walked directly and
          // need neither Elements nor Count.
          for (std::size_t j = 0; j < paths.size(); ++j) {
            const std::string jp = PointerAppend(pp, j);
            const Json& path = Array(paths[j], jp);
            names.emplace_back();
            for (std::size_t k = 0; k < path.size(); ++k) {
              const std::string kp = PointerAppend(jp, k);
              const std::string name = String(path[k], kp);
              // These two texts are kept as they are; any other name must be a declared id.
              if (name != "<null>" && name != "<null path>") Known(name, kp);
              names.back().push_back(name);
            }
          }
          c.xPaths.push_back(std::move(names));
        }
      });
      out.push_back(std::move(c));
    }
    return out;
  }

  // Whether the object ends up offering `iface`: no kind offers the editor
  // interfaces of its own, so its "offers" and "withdraws" decide.
  bool Offers(const IdInfo& info, qorsim::Iface iface) const {
    const ObjectSpec* spec = SpecOf(info);
    // An object made by the world has no fields in the file and so offers none of these.
    if (spec == nullptr) return false;
    const int n = static_cast<int>(iface);
    const auto has = [n](const std::vector<int>& list) {
      return std::find(list.begin(), list.end(), n) != list.end();
    };
    // "withdraws" wins: an interface in both lists is not offered.
    return has(spec->offers) && !has(spec->withdraws);
  }

  // The module hands a request whole to the editor it serves when that
  // editor offers content highlighting.
  bool ReceivesContentCalls(const IdInfo& info) const {
    return IsEditorKind(info.kind) && Offers(info, qorsim::Iface::ContentHighlight);
  }

  // The module gives paths to an X manager only through an object editor's
  // edited object.
  bool ReceivesXManagerCalls(const std::string& id, const IdInfo& info) {
    // Tested first because it looks at one object only; the set below is then built only if some
    // object passes.
    if (!Offers(info, qorsim::Iface::KeloXManager)) return false;
    // Built on the first question and kept for the rest. It stays right because Read finishes all
    // objects before the first step, and nothing changes them afterwards.
    if (!m_edited) {
      m_edited.emplace();
      for (const ObjectSpec& o : m_out.objects) {
        // An edited object given as null goes in as an empty string. This matches nothing, since
        // no id is empty.
        if (o.kind == ObjectKind::ObjectEditor && o.editedObject) m_edited->insert(*o.editedObject);
      }
    }
    return m_edited->count(id) != 0;
  }

  Scenario& m_out;
  SpanParser m_parser;
  const std::vector<std::vector<Span>>& m_spans;  // of the members kSpanned
  const ReadExtras& m_extras;
  // The current step's arrays left unbuilt (LargeInStep), by pointer.
  SpanMap m_left;
  // Holds the declared ids and those made along with them. It is filled by DeclareIds and not
  // changed afterwards.
  std::unordered_map<std::string, IdInfo> m_ids;
  // The skeleton of each id that is not ASCII, with that id and its place.
  std::unordered_map<std::u32string, Declared> m_lookAlikes;
  // The objects that object editors edit, once an expectation asks.
  std::optional<std::unordered_set<std::string>> m_edited;
};

}  // namespace

// Decides which objects may stand in a step's paths and which may set a field under the
// PlmIdentifier rule. A kind added later has no identifier until it is listed here.
bool HasPlmIdentifier(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Component:
    case ObjectKind::Reference:
    case ObjectKind::Instance:
    case ObjectKind::RepReference:
    case ObjectKind::RepInstance:
    case ObjectKind::Port:
      return true;
    default:
      return false;
  }
}

// More than a name check: these kinds get a selection set and a highlight set of their own, count
// as "an editor" in fields that ask for one, and are the only ones that can receive content calls.
bool IsEditorKind(ObjectKind kind) {
  return kind == ObjectKind::Editor || kind == ObjectKind::ObjectEditor;
}

// The position of a name is what gets stored for it, so a name put in the middle would shift the
// meaning of all that follow. The list is built once and lives until the program ends, so callers
// may keep the reference.
const std::vector<std::string>& InterfaceNames() {
  // Keep in the order of qorsim::Iface.
  static const std::vector<std::string> names = {"PLMComponent",
                                                 "PLMComponentsSet",
                                                 "PLMNavReference",
                                                 "PLMNavInstance",
                                                 "PLMNavRepReference",
                                                 "PLMNavRepInstance",
                                                 "PLMNavOccurrence",
                                                 "PLMPort",
                                                 "LinkableObject",
                                                 "PrdObject",
                                                 "PrdInstance",
                                                 "Instance",
                                                 "AdpType",
                                                 "Type",
                                                 "BuildPath",
                                                 "PathAccess",
                                                 "TreeNode",
                                                 "TreeNodeProperties",
                                                 "ContentHighlight",
                                                 "KeloXManager"};
  return names;
}

const char* KindName(ObjectKind kind) {
  for (const KindEntry& k : kKinds) {
    if (k.kind == kind) return k.name;
  }
  // The same text as for a plain object, so a kind missing from the table cannot be told from one
  // by its name.
  return "object";
}

const char* MemberName(Member member) {
  switch (member) {
    case Member::SelectionList:
    // Both members are written as the same call in the file, so the name alone does not lead back
    // to one member; Step tells them apart by the field that is given.
    case Member::SelectionObject:
      return "XHighlightSelection";
    case Member::InKSREditor:
      return "XHighlightInKSREditor";
    case Member::InRFLPEditor:
      return "XHighlightInRFLPEditor";
  }
  return "";
}

const char* FaultKindName(qorsim::FaultKind kind) {
  for (const FaultEntry& f : kFaults) {
    if (f.kind == kind) return f.name;
  }
  return "";
}

std::string ResultName(std::int32_t hr) { return qorsim::ResultName(hr); }

// Tries the known names first and then hexadecimal. `hr` is written only on success.
bool ResultByName(const std::string& text, std::int32_t& hr) {
  HRESULT named = 0;
  if (qorsim::ResultNamed(text, named)) {
    hr = static_cast<std::int32_t>(named);
    return true;
  }
  // Exactly "0x" and eight digits, ten characters in all. A shorter form such as "0x5" is not read
  // as hexadecimal.
  if (text.size() == 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::uint32_t v = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
      const char c = text[i];
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        return false;
      }
      // Eight digits of four bits fill the 32 bits exactly, so nothing is lost. For "0x0000001F"
      // the value stays 0 up to the 1, becomes 1, and then 1 * 16 + 15 = 31.
      v = v * 16 + static_cast<std::uint32_t>(d);
    }
    // From 0x80000000 upwards the signed value is negative: "0x80004005" gives -2147467259.
    hr = static_cast<std::int32_t>(v);
    return true;
  }
  return false;
}

// On success returns true and leaves `error` alone. On a reported error returns false with `error`
// filled in and `out` empty, so a caller never sees half a scenario.
bool ReadScenario(std::string_view text, Scenario& out, ReadError& error,
                  const ReadExtras& extras) {
  out = Scenario();
  Json root;
  std::vector<std::vector<Span>> spans;
  JsonError jsonError;
  // The whole text is checked first: a syntax error anywhere is the one
  // reported, whatever else is wrong.
  if (!ParseOutline(text, kSpanned, root, spans, jsonError, kMaxNesting, DocumentPlaces,
                    extras.places)) {
    // The outline knows where in the text it stopped, so this position is taken over as it is.
    // Errors found later carry only a pointer and need Locate.
    error = ReadError{jsonError.position, jsonError.pointer, jsonError.message};
    return false;
  }
  if (extras.partBuilt) extras.partBuilt(ValueCount(root));
  try {
    Reader(out, text, spans, extras).Read(root);
    // Reached only when the whole document has been read without a failure.
    if (extras.places != nullptr) extras.places->Finish();
  } catch (const Failure& f) {
    error.pointer = f.pointer;
    error.message = f.message;
    // Searches the text for the pointer again. This is done only after a failure, so a good
    // scenario pays nothing for positions.
    error.position = Locate(text, f.pointer);
    // The reader writes into `out` as it goes, so the objects and steps read before the failure
    // are cleared away.
    out = Scenario();
    return false;
  }
  return true;
}

// Puts together a place such as "prog:a.json:12:5: /steps/0/mode". A line of 0 means that no
// position is known, and then line and column are both left out.
std::string FormatPlace(const std::string& program, const std::string& file,
                        const Position& position, const std::string& pointer) {
  std::string out = program + ":" + file;
  if (position.line > 0) {
    out += ":" + std::to_string(position.line) + ":" + std::to_string(position.column);
  }
  // The root's pointer is the empty string: only the place is shown.
  if (!pointer.empty()) out += ": " + pointer;
  return out;
}

// Adds the message after the place. For an error at the root with a known position this reads
// "prog:a.json:1:1: expected an object, got an array".
std::string FormatError(const std::string& program, const std::string& file,
                        const ReadError& error) {
  return FormatPlace(program, file, error.position, error.pointer) + ": " + error.message;
}

}  // namespace sim
}  // namespace qorksrx
