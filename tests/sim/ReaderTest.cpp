// The scenario reader: what a valid file gives, and for each kind of bad
// input the one message, with its place in the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "JsonText.h"
#include "ScenarioReader.h"
#include "Text.h"

namespace {

using qorksrx::sim::ObjectKind;
using qorksrx::sim::ReadError;
using qorksrx::sim::ReadScenario;
using qorksrx::sim::Scenario;

// Reads the text into a throwaway scenario and gives either the literal "no error" or the message
// as FormatError lays it out. The arguments "p" and "f" are fixed, so the expected messages with a
// place begin "p:f:", then line, column, pointer if there is one, and message.
std::string ErrorOf(const std::string& text) {
  Scenario s;
  ReadError e;
  if (ReadScenario(text, s, e)) return "no error";
  return qorksrx::sim::FormatError("p", "f", e);
}

// One row of the table below. The row's name becomes part of a test's name, and its text is read
// as it stands. The message is compared whole, prefix and place included, so a change of wording
// or column in the reader shows up here.
struct BadCase {
  const char* name;
  const char* text;
  const char* message;
  // Compared as a prefix of what follows the reported place, so it need only be long enough to
  // tell that place from others. For a fault at the end of input it is empty: "{\"objects\": ["
  // has 13 bytes, the place is column 14, and substr(13, 0) is still valid because 13 equals the
  // size.
  const char* at;  // the text that starts at the reported place
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it a failure would show the struct as raw bytes. It must stay in the namespace of BadCase to be
// found.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public ::testing::TestWithParam<BadCase> {};

// Reads the text twice: once through ErrorOf for the formatted message, once directly for the
// numeric position. The second half then walks the text to that position, which proves that the
// numbers in the message point at the offending characters and do not merely match the table.
TEST_P(BadInput, GivesOneMessageWithItsPlace) {
  EXPECT_EQ(ErrorOf(GetParam().text), GetParam().message);
  // The place is where the fault is.
  const std::string text = GetParam().text;
  Scenario s;
  ReadError e;
  // A fatal check: if the text were accepted, the position would mean nothing and the walk below
  // would measure an arbitrary place.
  ASSERT_FALSE(ReadScenario(text, s, e));
  std::size_t offset = 0;
  for (int line = 1; line < e.position.line; ++line) offset = text.find('\n', offset) + 1;
  // Columns are 1-based and count bytes, so column 1 adds nothing.
  offset += static_cast<std::size_t>(e.position.column - 1);
  EXPECT_EQ(text.substr(offset, std::string(GetParam().at).size()), GetParam().at);
}

// A small valid scenario around the piece each case breaks.
#define OBJECTS_AND_STEP(objects, step) "{\"objects\": [" objects "],\n\"steps\": [" step "]}"
#define ONE_STEP \
  "{\"call\": \"XHighlightInKSREditor\", \"editor\": \"E\", \"paths\": [[\"A\"]], \"mode\": 1}"

// A fault in a member is placed at the member's key, a fault in an array entry at the entry
// itself, and a missing field at the object that lacks it. With the macro the first object starts
// at column 14; in WrongTypeNamesItsPointer 33 more bytes precede the key "loaded", hence column
// 47. The root has an empty pointer, so MissingSteps shows a place but no pointer. A new row must
// hold one fault that is reported first, since the reader stops with one message.
const BadCase kBadCases[] = {
    {"SyntaxErrorNamesLineAndColumn", "{\n  \"objects\": [\n    {\"id\": \"A\",, \"kind\": 1}\n]}",
     "p:f:3:16: syntax error while parsing object key - unexpected ','; expected string literal",
     ","},
    {"EndOfInput", "{\"objects\": [",
     "p:f:1:14: syntax error while parsing value - unexpected end of input; expected '[', '{', or "
     "a literal",
     ""},
    {"NotAnObject", "[1]", "p:f:1:1: expected an object, got an array", "[1]"},
    {"WrongTypeNamesItsPointer",
     OBJECTS_AND_STEP("{\"id\": \"A\", \"kind\": \"component\", \"loaded\": \"yes\"}", ONE_STEP),
     "p:f:1:47: /objects/0/loaded: expected a boolean, got a string", "\"loaded\""},
    {"WrongTypeDeepInAStep",
     OBJECTS_AND_STEP(
         "{\"id\": \"A\", \"kind\": \"component\"}, {\"id\": \"E\", \"kind\": \"editor\"}",
         "{\"call\": \"XHighlightInKSREditor\", \"editor\": \"E\", \"paths\": "
         "[[\"A\"], \"A\"], \"mode\": 1}"),
     "p:f:2:77: /steps/0/paths/1: expected a path (an array of object ids) or null, got a string",
     "\"A\"]"},
    {"UnknownField",
     OBJECTS_AND_STEP("{\"id\": \"A\", \"kind\": \"component\", \"colour\": 1}", ONE_STEP),
     "p:f:1:47: /objects/0/colour: unknown field \"colour\"", "\"colour\""},
    {"UnknownTopLevelField", "{\"objects\": [], \"step\": []}",
     "p:f:1:17: /step: unknown field \"step\"", "\"step\""},
    {"MissingField", OBJECTS_AND_STEP("{\"kind\": \"component\"}", ONE_STEP),
     "p:f:1:14: /objects/0: missing field \"id\"", "{\"kind\""},
    {"MissingSteps", "{\"objects\": []}", "p:f:1:1: missing field \"steps\"", "{\"objects\""},
    {"MissingMode",
     OBJECTS_AND_STEP("{\"id\": \"A\", \"kind\": \"component\"}",
                      "{\"call\": \"XHighlightSelection\", \"objects\": [\"A\"]}"),
     "p:f:2:11: /steps/0: missing field \"mode\"", "{\"call\""},
    {"UnknownId",
     OBJECTS_AND_STEP("{\"id\": \"A\", \"kind\": \"instance\", \"reference\": \"B\"}", ONE_STEP),
     "p:f:1:46: /objects/0/reference: unknown object id \"B\"", "\"reference\""},
    {"UnknownIdInAnExpectedPath",
     OBJECTS_AND_STEP(
         "{\"id\": \"A\", \"kind\": \"component\"}, {\"id\": \"E\", \"kind\": \"editor\"}",
         "{\"call\": \"XHighlightInKSREditor\", \"editor\": \"E\", \"paths\": "
         "[[\"A\"]], \"mode\": 1, \"expect\": {\"sets\": {\"E.cso\": {\"received\": "
         "[{\"path\": \"E/Z\"}]}}}}"),
     "p:f:2:133: /steps/0/expect/sets/E.cso/received/0/path: unknown object id \"Z\" in path "
     "\"E/Z\"",
     "\"path\""},
    {"DuplicateId",
     OBJECTS_AND_STEP(
         "{\"id\": \"A\", \"kind\": \"component\"},\n{\"id\": \"A\", \"kind\": \"editor\"}",
         ONE_STEP),
     "p:f:2:2: /objects/1/id: duplicate object id \"A\", first declared at /objects/0/id",
     "\"id\": \"A\", \"kind\": \"editor\""},
    {"DuplicateOfAnObjectMadeWithAnEditor",
     OBJECTS_AND_STEP("{\"id\": \"E\", \"kind\": \"editor\"}, {\"id\": \"E.cso\", \"kind\": "
                      "\"component\"}",
                      ONE_STEP),
     "p:f:1:46: /objects/1/id: duplicate object id \"E.cso\", first declared at /objects/0/id "
     "(made with editor \"E\")",
     "\"id\": \"E.cso\""},
    {"DuplicateMember", "{\"objects\": [],\n \"objects\": []}",
     "p:f:2:2: duplicate field \"objects\"", "\"objects\": []}"},
    {"EditorOfTheWrongKind",
     OBJECTS_AND_STEP(
         "{\"id\": \"A\", \"kind\": \"component\"}, {\"id\": \"E\", \"kind\": \"object\"}",
         ONE_STEP),
     "p:f:2:45: /steps/0/editor: object \"E\" is not an editor", "\"editor\": \"E\""},
    {"PathThroughAnObjectWithoutIdentifier",
     OBJECTS_AND_STEP(
         "{\"id\": \"A\", \"kind\": \"treeNode\"}, {\"id\": \"E\", \"kind\": \"editor\"}",
         ONE_STEP),
     "p:f:2:71: /steps/0/paths/0/0: object \"A\" has no PLM identifier", "\"A\"]]"},
    {"UnknownKind", OBJECTS_AND_STEP("{\"id\": \"A\", \"kind\": \"gadget\"}", ONE_STEP),
     "p:f:1:26: /objects/0/kind: unknown kind \"gadget\"", "\"kind\": \"gadget\""},
    {"UnknownInterface",
     OBJECTS_AND_STEP("{\"id\": \"A\", \"kind\": \"object\", \"offers\": [\"Teleport\"]}",
                      ONE_STEP),
     "p:f:1:55: /objects/0/offers/0: unknown interface \"Teleport\"", "\"Teleport\""},
    {"UnknownResult",
     OBJECTS_AND_STEP("{\"id\": \"A\", \"kind\": \"component\", \"searchResult\": \"E_WHATEVER\"}",
                      ONE_STEP),
     "p:f:1:47: /objects/0/searchResult: unknown result \"E_WHATEVER\" (a name such as \"E_FAIL\", "
     "or hexadecimal such as \"0x80004005\")",
     "\"searchResult\""},
    {"ModeForTheRflpEntry",
     OBJECTS_AND_STEP(
         "{\"id\": \"A\", \"kind\": \"component\"}, {\"id\": \"E\", \"kind\": \"editor\"}",
         "{\"call\": \"XHighlightInRFLPEditor\", \"editor\": \"E\", \"paths\": [], "
         "\"mode\": 1}"),
     "p:f:2:74: /steps/0/mode: field \"mode\" does not apply to XHighlightInRFLPEditor",
     "\"mode\""},
    {"NoSteps", "{\"objects\": [], \"steps\": []}",
     "p:f:1:17: /steps: a scenario needs at least one step", "\"steps\""},
    {"AListThatIsNoArray",
     OBJECTS_AND_STEP("{\"id\": \"A\", \"kind\": \"treeNode\", \"children\": \"A\"}", ONE_STEP),
     "p:f:1:46: /objects/0/children: expected an array of object ids, got a string",
     "\"children\""},
    {"StepsThatAreNoArray", "{\"objects\": [], \"steps\": {}}",
     "p:f:1:17: /steps: expected an array, got an object", "\"steps\""},
    {"OccurrencesThatAreNoObject",
     OBJECTS_AND_STEP("{\"id\": \"A\", \"kind\": \"instance\", \"occurrences\": []}", ONE_STEP),
     "p:f:1:46: /objects/0/occurrences: expected an object of occurrence lists by root id, got an "
     "array",
     "\"occurrences\""},
    {"AnIdentifierOnAKindWithout",
     OBJECTS_AND_STEP("{\"id\": \"A\", \"kind\": \"treeNode\", \"hasPlmId\": true}", ONE_STEP),
     "p:f:1:46: /objects/0/hasPlmId: an object of kind \"treeNode\" has no PLM identifier",
     "\"hasPlmId\""},
    {"AFaultThroughAnUnknownInterface",
     "{\"objects\": [], \"faults\": [{\"op\": \"GetCSO\", \"kind\": \"fail\", \"through\": "
     "\"Nope\"}], \"steps\": [{\"call\": \"XHighlightSelection\", \"objects\": [], \"mode\": 1}]}",
     "p:f:1:61: /faults/0/through: unknown interface \"Nope\"", "\"through\""},
    {"AnUnknownFieldWithEscapedCharacters", "{\"objects\": [], \"x~/y\": 1}",
     "p:f:1:17: /x~0~1y: unknown field \"x~/y\"", "\"x~/y\""},
    {"AHighlightSetOfTheWrongKind",
     OBJECTS_AND_STEP("{\"id\": \"E\", \"kind\": \"editor\", \"highlightSet\": \"E.cso\"}",
                      ONE_STEP),
     "p:f:1:44: /objects/0/highlightSet: object \"E.cso\" is not a highlight set",
     "\"highlightSet\""},
    {"AReceivedEntryThatIsNoObject",
     OBJECTS_AND_STEP(
         "{\"id\": \"A\", \"kind\": \"component\"}, {\"id\": \"E\", \"kind\": \"editor\"}",
         "{\"call\": \"XHighlightInKSREditor\", \"editor\": \"E\", \"paths\": [], "
         "\"mode\": 1, \"expect\": {\"sets\": {\"E.cso\": {\"received\": [\"A\"]}}}}"),
     "p:f:2:127: /steps/0/expect/sets/E.cso/received/0: expected an object, got a string",
     "\"A\"]"},
    {"AnUnknownNameInAnXManagerPath",
     OBJECTS_AND_STEP(
         "{\"id\": \"A\", \"kind\": \"object\", \"offers\": [\"KeloXManager\"]}, {\"id\": \"E\", "
         "\"kind\": \"objectEditor\", \"editedObject\": \"A\"}",
         "{\"call\": \"XHighlightInKSREditor\", \"editor\": \"E\", \"paths\": [], "
         "\"mode\": 1, \"expect\": {\"xManagerCalls\": {\"A\": [{\"paths\": [[\"<null>\", "
         "\"<null path>\", \"B\"]]}]}}}"),
     "p:f:2:156: /steps/0/expect/xManagerCalls/A/0/paths/0/2: unknown object id \"B\"", "\"B\"]"},
    {"AFailedCallBeforeTheFirst",
     OBJECTS_AND_STEP("",
                      "{\"call\": \"XHighlightSelection\", \"objects\": [], \"mode\": 1, "
                      "\"failCall\": {\"call\": 0}}"),
     "p:f:2:82: /steps/0/failCall/call: expected an integer from 1 to 2147483647, got 0",
     "\"call\": 0"},
    {"UnknownIdWithTheClosestDeclared",
     OBJECTS_AND_STEP("{\"id\": \"Wheel\", \"kind\": \"reference\"}, {\"id\": \"W.1\", \"kind\": "
                      "\"instance\", \"reference\": \"Whel\"}",
                      ONE_STEP),
     "p:f:1:86: /objects/1/reference: unknown object id \"Whel\" (did you mean \"Wheel\"?)",
     "\"reference\""},
    {"MisspeltOperation",
     "{\"objects\": [], \"faults\": [{\"op\": \"GetCso\", \"kind\": \"fail\"}], \"steps\": "
     "[{\"call\": \"XHighlightSelection\", \"objects\": [], \"mode\": 1}]}",
     "p:f:1:29: /faults/0/op: unknown platform operation \"GetCso\" (did you mean \"GetCSO\"?)",
     "\"op\""},
    {"UnknownOperation",
     "{\"objects\": [], \"faults\": [{\"op\": \"ListOccurences\", \"kind\": \"fail\"}], "
     "\"steps\": [{\"call\": \"XHighlightSelection\", \"objects\": [], \"mode\": 1}]}",
     "p:f:1:29: /faults/0/op: unknown platform operation \"ListOccurences\" (did you mean "
     "\"ListOccurrences\"?)",
     "\"op\""},
    {"ASchemaThatIsNoString", "{\"$schema\": 5, \"objects\": [], \"steps\": []}",
     "p:f:1:2: /$schema: expected a string, got an integer", "\"$schema\""},
    {"ALoneSurrogate", "{\"description\": \"\\ud800\", \"objects\": [], \"steps\": []}",
     "p:f:1:24: syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must "
     "be followed by U+DC00..U+DFFF; last read: '\"\\ud800\"'",
     "\""},
    {"AFractionForAnInteger",
     OBJECTS_AND_STEP("{\"id\": \"A\", \"kind\": \"treeNode\", \"nodeType\": 4.5}", ONE_STEP),
     "p:f:1:46: /objects/0/nodeType: expected an integer, got a number", "\"nodeType\""},
    {"AWholeNumberOutOfRange",
     OBJECTS_AND_STEP("{\"id\": \"A\", \"kind\": \"treeNode\", \"nodeType\": 3e9}", ONE_STEP),
     "p:f:1:46: /objects/0/nodeType: expected an integer from -2147483648 to 2147483647, got "
     "3000000000.0",
     "\"nodeType\""},
    {"IntegerOutOfRange",
     OBJECTS_AND_STEP("{\"id\": \"A\", \"kind\": \"treeNode\", \"nodeType\": 4294967296}",
                      ONE_STEP),
     "p:f:1:46: /objects/0/nodeType: expected an integer from -2147483648 to 2147483647, got "
     "4294967296",
     "\"nodeType\""},
    {"AnEmptyExpectedPath",
     OBJECTS_AND_STEP(
         "{\"id\": \"A\", \"kind\": \"component\"}, {\"id\": \"E\", \"kind\": \"editor\"}",
         "{\"call\": \"XHighlightInKSREditor\", \"editor\": \"E\", \"paths\": "
         "[[\"A\"]], \"mode\": 1, \"expect\": {\"sets\": {\"E.cso\": {\"received\": "
         "[{\"path\": \"\"}]}}}}"),
     "p:f:2:133: /steps/0/expect/sets/E.cso/received/0/path: empty path (object ids joined by "
     "\"/\")",
     "\"path\""},
    {"AnEmptyIdInAnExpectedPath",
     OBJECTS_AND_STEP(
         "{\"id\": \"A\", \"kind\": \"component\"}, {\"id\": \"E\", \"kind\": \"editor\"}",
         "{\"call\": \"XHighlightInKSREditor\", \"editor\": \"E\", \"paths\": "
         "[[\"A\"]], \"mode\": 1, \"expect\": {\"sets\": {\"E.cso\": {\"received\": "
         "[{\"path\": \"A//A\"}]}}}}"),
     "p:f:2:133: /steps/0/expect/sets/E.cso/received/0/path: empty id in path \"A//A\"",
     "\"path\""},
    {"AFaultOfNoCall",
     "{\"objects\": [], \"faults\": [{\"op\": \"GetCSO\", \"kind\": \"fail\", \"times\": 0}], "
     "\"steps\": [{\"call\": \"XHighlightSelection\", \"objects\": [], \"mode\": 1}]}",
     "p:f:1:61: /faults/0/times: a fault that takes 0 calls never acts (-1: every call, or 1 or "
     "more)",
     "\"times\""},
    {"AResultForARaise",
     "{\"objects\": [], \"steps\": [{\"call\": \"XHighlightSelection\", \"objects\": [], "
     "\"mode\": 1, \"faults\": [{\"op\": \"GetCSO\", \"result\": \"E_FAIL\", \"kind\": "
     "\"throw\"}]}]}",
     "p:f:1:113: /steps/0/faults/0/result: a fault of kind \"throw\" raises and returns no result",
     "\"result\""},
    {"AResultForARaisingCall",
     "{\"objects\": [], \"steps\": [{\"call\": \"XHighlightSelection\", \"objects\": [], "
     "\"mode\": 1, \"failCall\": {\"call\": 2, \"kind\": \"throw\", \"result\": 1}}]}",
     "p:f:1:126: /steps/0/failCall/result: a fault of kind \"throw\" raises and returns no result",
     "\"result\""},
    {"ContentCallsOfAnEditorWithoutContentHighlighting",
     OBJECTS_AND_STEP(
         "{\"id\": \"A\", \"kind\": \"component\"}, {\"id\": \"E\", \"kind\": \"editor\"}",
         "{\"call\": \"XHighlightInKSREditor\", \"editor\": \"E\", \"paths\": [], "
         "\"mode\": 1, \"expect\": {\"contentCalls\": {\"E\": []}}}"),
     "p:f:2:112: /steps/0/expect/contentCalls/E: object \"E\" cannot receive content highlight "
     "calls (only an editor or object editor that offers ContentHighlight can)",
     "\"E\": []"},
    {"XManagerCallsOfAnObjectNoObjectEditorEdits",
     OBJECTS_AND_STEP("{\"id\": \"A\", \"kind\": \"object\", \"offers\": [\"KeloXManager\"]}, "
                      "{\"id\": \"E\", \"kind\": \"editor\", \"editedObject\": \"A\"}",
                      "{\"call\": \"XHighlightInKSREditor\", \"editor\": \"E\", \"paths\": [], "
                      "\"mode\": 1, \"expect\": {\"xManagerCalls\": {\"A\": []}}}"),
     "p:f:2:113: /steps/0/expect/xManagerCalls/A: object \"A\" cannot receive X manager calls "
     "(only the edited object of an object editor, when it offers KeloXManager, can)",
     "\"A\": []"},
    {"ANumberBeyondADouble",
     OBJECTS_AND_STEP("{\"id\": \"A\", \"kind\": \"treeNode\", \"nodeType\": 1e400}", ONE_STEP),
     "p:f:1:46: /objects/0/nodeType: number out of range: 1e400", "\"nodeType\""},
    {"ANegativeNumberBeyondADoubleInAList",
     OBJECTS_AND_STEP("{\"id\": \"A\", \"kind\": \"treeNode\", \"children\": [\"A\", -1E+400]}",
                      ONE_STEP),
     "p:f:1:64: /objects/0/children/1: number out of range: -1E+400", "-1E+400"},
    {"ANumberBeyondADoubleAsTheDocument", "1e999", "p:f:1:1: number out of range: 1e999", "1e999"},
};

// Makes one test per row, such as Reader/BadInput.GivesOneMessageWithItsPlace/EndOfInput, so that
// a single row can be run with a filter and fails on its own.
INSTANTIATE_TEST_SUITE_P(Reader, BadInput, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in such a
                           // name, and no name twice within the suite, so the rows' names must
                           // keep to that.
                           return std::string(info.param.name);
                         });

// Goes over the same table, so a new row is checked for style without further work. It looks at
// the bare message in ReadError, not at the formatted text, which would begin with the path.
TEST(Reader, MessagesAreLowerCaseWithoutFinalPeriod) {
  for (const BadCase& c : kBadCases) {
    Scenario s;
    ReadError e;
    // Fatal, as are the checks on the next line: the indexing below needs a message that was
    // really set.
    ASSERT_FALSE(ReadScenario(c.text, s, e)) << c.name;
    // Calling back() on an empty string is undefined, so emptiness has to be ruled out before the
    // last two checks.
    ASSERT_FALSE(e.message.empty()) << c.name;
    // Only an ASCII capital is refused. A message that begins with a quote, a digit or a
    // lower-case letter passes.
    EXPECT_FALSE(e.message[0] >= 'A' && e.message[0] <= 'Z') << c.name << ": " << e.message;
    EXPECT_NE(e.message.back(), '.') << c.name << ": " << e.message;
  }
}

// Reads one scenario that uses the less common spellings: null for an object, "*" for a root,
// results in hexadecimal, and faults that leave fields out. The checks then pin down how each is
// held in memory, above all how an absent value differs from a null one.
TEST(Reader, ReadsObjectsReferencesFaultsAndSteps) {
  // The text refers to "T.type" and "E.cso" without declaring them. They are accepted because they
  // come into being with the adpType "T" and the editor "E". "Root" lists itself as a child, so a
  // cycle among the objects is no fault for the reader.
  const std::string text = R"({
    "description": "d",
    "objects": [
      {"id": "Wheel", "kind": "reference", "occurrences": {"*": ["O"], "Root": []}},
      {"id": "Wheel.1", "kind": "instance", "reference": "Wheel", "loaded": false,
       "searchResult": "0x00000001", "offers": ["PLMComponent", "Instance"], "withdraws": ["BuildPath"]},
      {"id": "O", "kind": "occurrence"},
      {"id": "Root", "kind": "treeNode", "nodeType": -2147483648, "children": ["Root"]},
      {"id": "T", "kind": "adpType", "package": "PRODUCT"},
      {"id": "I", "kind": "instance", "instanceType": "T.type"},
      {"id": "E", "kind": "editor", "rootChain": ["Root"], "highlightSet": null},
      {"id": "W", "kind": "window", "editor": "E"},
      {"id": "L", "kind": "layout", "windows": ["W", null]}
    ],
    "currentEditor": "E", "currentLayout": null,
    "faults": [{"op": "GetCSO", "target": "E", "kind": "returnSuccess"},
               {"op": "GetHSO", "target": null, "kind": "fail", "times": -1},
               {"op": "ListOccurrences", "kind": "succeedEmpty", "through": "PLMNavInstance"}],
    "steps": [
      {"call": "XHighlightSelection", "object": null, "mode": -1},
      {"call": "XHighlightInRFLPEditor", "editor": "E", "paths": [null, [], ["Wheel", null]],
       "failCall": {"call": 1, "andAfter": true, "kind": "throw"},
       "expect": {"result": "exception", "sets": {"E.cso": {"received": [{"path": "Root/O", "flag": 0}]}}}}
    ]
  })";
  Scenario s;
  ReadError e;
  ASSERT_TRUE(ReadScenario(text, s, e)) << e.message;
  // Counts only the declared objects; those made along with others, such as "E.cso", add no entry.
  // The indices below follow the order in the text: 0 is "Wheel", 1 "Wheel.1", 3 "Root", 5 "I", 6
  // "E" and 8 "L". The check is fatal because those accesses are unchecked.
  ASSERT_EQ(s.objects.size(), 9u);
  EXPECT_EQ(s.objects[1].kind, ObjectKind::Instance);
  EXPECT_EQ(*s.objects[1].reference, "Wheel");
  // An optional, so that an explicit false can be told from a field that was left out. The star is
  // needed: comparing the optional itself would hide nothing, but an empty one must not be
  // dereferenced, so this field has to stay in the text.
  EXPECT_EQ(*s.objects[1].loaded, false);
  // Eight hexadecimal digits are read as a 32-bit value, here 1.
  EXPECT_EQ(*s.objects[1].searchResult, 1);
  // Interfaces are held as numbers, not names: "PLMComponent" is 0, "Instance" 11, "BuildPath" 14,
  // and "PLMNavInstance" 3 further down. Renumbering the interfaces breaks these checks.
  EXPECT_THAT(s.objects[1].offers, ::testing::ElementsAre(0, 11));
  EXPECT_THAT(s.objects[1].withdraws, ::testing::ElementsAre(14));
  ASSERT_TRUE(s.objects[0].occurrences.has_value());
  EXPECT_EQ((*s.objects[0].occurrences)[0].first, "");  // "*": every root
  // The lowest int is still accepted. It is the lower bound named in the table's out-of-range
  // messages, so this is the near side of that limit.
  EXPECT_EQ(s.objects[3].nodeType, std::optional<int>(std::numeric_limits<int>::min()));
  EXPECT_EQ(s.objects[5].instanceType, std::optional<std::string>("T.type"));
  // A null reference is held as an optional that has a value, the empty string. An optional
  // without a value would mean that the field was not given, and the two must not be merged. The
  // same goes for currentLayout below. No declared id can be empty, so the empty string is free
  // for this use.
  EXPECT_EQ(s.objects[6].highlightSet, std::optional<std::string>(""));
  ASSERT_TRUE(s.objects[8].windows.has_value());
  // Inside a list null also becomes the empty string, so the entry keeps its position: "W" is
  // first and the missing window second.
  EXPECT_THAT(*s.objects[8].windows, ::testing::ElementsAre("W", ""));
  EXPECT_EQ(*s.currentLayout, "");
  ASSERT_EQ(s.faults.size(), 3u);
  // A fault without "through" holds -1, which cannot be mistaken for an interface since 0 already
  // stands for "PLMComponent".
  EXPECT_EQ(s.faults[0].through, -1);
  EXPECT_EQ(s.faults[2].through, 3);
  // The default result depends on the fault's kind: 0 for succeedEmpty here, 1 for returnSuccess,
  // and E_FAIL for fail.
  EXPECT_EQ(s.faults[2].result, 0);
  EXPECT_EQ(s.faults[0].result, 1);  // returnSuccess defaults to S_FALSE
  EXPECT_EQ(s.faults[0].target, "E");
  // The literal does not fit a signed 32-bit integer, so it is written unsigned and cast. The
  // value compared is -2147467259, the signed form of E_FAIL.
  EXPECT_EQ(s.faults[1].result, static_cast<std::int32_t>(0x80004005u));
  EXPECT_EQ(s.faults[1].target, "");
  // -1 stands for every call; a count of 0 is refused, as the table's row AFaultOfNoCall shows.
  EXPECT_EQ(s.faults[1].times, -1);
  ASSERT_EQ(s.steps.size(), 2u);
  // The call's name alone does not decide the member: XHighlightSelection with "object", even a
  // null one, gives SelectionObject, while other steps in these tests pass a list as "objects".
  EXPECT_EQ(s.steps[0].member, qorksrx::sim::Member::SelectionObject);
  EXPECT_EQ(*s.steps[0].mode, -1);
  // Three things that must stay apart: a null path, a path that exists but has no ids, and a path
  // with a null in it. Only the first sets the null flag; the last keeps two entries, "Wheel" and
  // the empty string.
  const auto& paths = s.steps[1].paths;
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_TRUE(paths[0].null);
  EXPECT_TRUE(!paths[1].null && paths[1].ids.empty());
  EXPECT_THAT(paths[2].ids, ::testing::ElementsAre("Wheel", ""));
  ASSERT_TRUE(s.steps[1].failCall.has_value());
  EXPECT_EQ(s.steps[1].failCall->result, 0);  // a throw's default
  EXPECT_TRUE(s.steps[1].failCall->andAfter);
  EXPECT_EQ(s.steps[1].failCall->call, 1);
  EXPECT_EQ(s.steps[1].failCall->kind, qorsim::FaultKind::Throw);
  ASSERT_TRUE(s.steps[1].expect.has_value());
  // The word "exception" is not a result code. It sets a flag of its own instead of a number.
  EXPECT_TRUE(s.steps[1].expect->exception);
  // at() checks its bounds and throws when nothing was read, which fails the test where an index
  // operator would read past the end.
  EXPECT_EQ(s.steps[1].expect->sets->at(0).received.at(0).flag, 0);
}

// The documented id rule, character by character: no "/", no white space,
// control, format or other invisible character (Unicode ones included), no
// combining mark first.
TEST(Reader, IdsFollowTheDocumentedRule) {
  // One candidate id and whether the rule takes it.
  struct IdCase {
    const char* json;  // the id as a JSON string's content
    bool valid;
  };
  const IdCase cases[] = {
      {"Wheel.1@Structure", true},
      {"Rad\\u00e4", true},
      {"\\u6f22\\u5b57", true},
      {"a\\\\b", true},
      {"\\ud83d\\udeb2", true},
      {"*x", true},
      {"Cafe\\u0301", true},
      {"Caf\\u00e9", true},
      {"a\\u0323\\u0301", true},
      {"\\u0915\\u093f", true},
      {"a\\u200bb", false},
      {"a\\u200db", false},
      {"a\\u00adb", false},
      {"a\\ufeffb", false},
      {"\\ufeffa", false},
      {"a\\u2060", false},
      {"a\\u180e", false},
      {"a\\u0600", false},
      {"a\\ufe0f", false},
      {"a\\u3164", false},
      {"a\\u2800", false},
      {"a\\udb40\\udc01", false},
      {"\\u0301", false},
      {"\\u0301a", false},
      {"\\u20dd", false},
      {"\\u093f", false},
      {"", false},
      {"*", false},
      {"a/b", false},
      {"a b", false},
      {"a\\tb", false},
      {"\\u001b[31m", false},
      {"a\\u007f", false},
      {"a\\u0085", false},
      {"a\\u009f", false},
      {"a\\u00a0", false},
      {"a\\u1680", false},
      {"a\\u2003", false},
      {"a\\u2028", false},
      {"a\\u2029", false},
      {"a\\u202f", false},
      {"a\\u205f", false},
      {"a\\u3000", false},
      {"a\\u200e", false},
      {"a\\u200f", false},
      {"a\\u202a", false},
      {"a\\u202e", false},
      {"a\\u2066", false},
      {"a\\u2069", false},
      {"a\\u061c", false},
  };
  for (const IdCase& c : cases) {
    // The rest of the scenario is valid and never refers to the id, so the id alone decides the
    // outcome.
    const std::string text = std::string("{\"objects\": [{\"id\": \"") + c.json +
                             "\", \"kind\": \"object\"}], \"steps\": [{\"call\": "
                             "\"XHighlightSelection\", \"objects\": [], \"mode\": 1}]}";
    const std::string error = ErrorOf(text);
    if (c.valid) {
      EXPECT_EQ(error, "no error") << c.json;
    } else {
      // Only the start of the message is checked, with its pointer. The rest may go on to say what
      // is wrong with the id.
      EXPECT_THAT(error, ::testing::HasSubstr("/objects/0/id: invalid object id")) << c.json;
    }
  }
}

// Two declared ids that look the same are refused: the second with the
// first's place and the characters that differ. Ids that only resemble one
// another (a slip apart) stay distinct.
TEST(Reader, DeclaredIdsThatLookTheSameAreRefused) {
  // Two ids declared one after the other in the same scenario, and what the reader says about the
  // second.
  struct TwinCase {
    const char* first;  // ids as JSON string contents
    const char* second;
    const char* error;  // the message after "invalid"; empty: accepted
  };
  // The first pairs are tried in both orders, because the message describes the later id in terms
  // of the earlier: "U+0443 written for U+0079" turns round when the ids are swapped. The pair
  // U+0410 and U+0391 shows that neither letter has to be Latin. The accepted pairs differ
  // visibly, by a letter, by case or by another accent. Expected texts hold the ids as UTF-8
  // bytes, since the message shows them decoded.
  const TwinCase cases[] = {
      {"Caf\\u00e9", "Cafe\\u0301",
       "object id \"Cafe\xcc\x81\" looks the same as \"Caf\xc3\xa9\", declared at /objects/0/id "
       "(it "
       "differs only in Unicode normalisation: U+0065 U+0301 written for U+00E9)"},
      {"Cafe\\u0301", "Caf\\u00e9",
       "object id \"Caf\xc3\xa9\" looks the same as \"Cafe\xcc\x81\", declared at /objects/0/id "
       "(it "
       "differs only in Unicode normalisation: U+00E9 written for U+0065 U+0301)"},
      {"Joy", "Jo\\u0443",
       "object id \"Jo\xd1\x83\" looks the same as \"Joy\", declared at /objects/0/id (it differs "
       "only by look-alike characters: U+0443 written for U+0079)"},
      {"Jo\\u0443", "Joy",
       "object id \"Joy\" looks the same as \"Jo\xd1\x83\", declared at /objects/0/id (it differs "
       "only by look-alike characters: U+0079 written for U+0443)"},
      {"\\u0410x", "\\u0391x",
       "object id \"\xce\x91x\" looks the same as \"\xd0\x90x\", declared at /objects/0/id (it "
       "differs only by look-alike characters: U+0391 written for U+0410)"},
      {"Hub", "Hu", ""},
      {"Hub", "hub", ""},
      {"Caf\\u00e9", "Caf\\u00e8", ""},
      {"\\u0430", "\\u0431", ""},
  };
  for (const TwinCase& c : cases) {
    const std::string text = std::string("{\"objects\": [{\"id\": \"") + c.first +
                             "\", \"kind\": \"object\"}, {\"id\": \"" + c.second +
                             "\", \"kind\": \"object\"}], \"steps\": [{\"call\": "
                             "\"XHighlightSelection\", \"objects\": [], \"mode\": 1}]}";
    const std::string error = ErrorOf(text);
    // An empty expectation marks an accepted pair. It has to be handled apart, because the suffix
    // check below would otherwise demand a message.
    if (*c.error == '\0') {
      EXPECT_EQ(error, "no error") << c.first << " " << c.second;
    } else {
      // The fault is placed at the second object's id, and the expected text must run to the very
      // end of the message, the list of differing characters included.
      EXPECT_THAT(error, ::testing::EndsWith(std::string("/objects/1/id: ") + c.error))
          << c.first << " " << c.second;
    }
  }
  // The same id twice is a duplicate, not a look-alike.
  EXPECT_THAT(ErrorOf("{\"objects\": [{\"id\": \"Caf\\u00e9\", \"kind\": \"object\"}, {\"id\": "
                      "\"Caf\\u00e9\", \"kind\": \"object\"}], \"steps\": []}"),
              ::testing::HasSubstr("duplicate object id"));
}

// What JSON Schema calls an integer: also a number without a fraction.
TEST(Reader, IntegersAsJsonSchemaCountsThem) {
  // Covers an integer at each level where one is read here: an object, a fault, a step, a failCall
  // and an expectation. 1e2 has no fraction and gives 100, whereas the table's 4.5 is refused for
  // its type and 3e9 for its range.
  const std::string text = R"({"objects": [{"id": "A", "kind": "treeNode", "nodeType": 1e2},
      {"id": "B", "kind": "component", "searchResult": 1.0}],
    "faults": [{"op": "GetCSO", "kind": "fail", "times": -1.0}],
    "steps": [{"call": "XHighlightSelection", "objects": [], "mode": 3.0,
               "failCall": {"call": 2E0}, "expect": {"result": 0.0}}]})";
  Scenario s;
  ReadError e;
  ASSERT_TRUE(ReadScenario(text, s, e)) << e.message;
  EXPECT_EQ(s.objects[0].nodeType, std::optional<int>(100));
  // Result fields take a plain number as well as a name or a hexadecimal string, and so follow the
  // same integer rule.
  EXPECT_EQ(s.objects[1].searchResult, std::optional<std::int32_t>(1));
  EXPECT_EQ(s.faults[0].times, -1);
  EXPECT_EQ(s.steps[0].mode, std::optional<int>(3));
  EXPECT_EQ(s.steps[0].failCall->call, 2);
  // 0.0 must arrive as a result of 0 that is present, not as an absent result, hence the
  // comparison with a filled optional.
  EXPECT_EQ(s.steps[0].expect->result, std::optional<std::int32_t>(0));
}

// Arrays and objects nested deeper than the format ever nests are refused
// as they are read, with the place of the first level too deep, whatever
// field holds them: 150,000 levels once overflowed the stack.
TEST(Reader, NestingDeeperThanTheFormatIsRefusedWithItsPlace) {
  // One field that gets a run of nested arrays as its value. The pointer is that of the field,
  // before the steps down into the run are added.
  struct DeepCase {
    const char* before;  // the text up to the nested value
    // Left out when the run is not closed, so that the text then ends in the middle of the arrays.
    const char* after;   // the text after it
    const char* pointer;
    // Counts from the document's root. For "/objects/0/id" it is 3: the root object, the "objects"
    // array and the object in it.
    int open;  // arrays and objects around the value
  };
  // A step without its closing brace, so that an expectation can be appended before the brace is
  // added.
  const char* const kStep = "{\"call\": \"XHighlightSelection\", \"objects\": [], \"mode\": 1";
  const std::string step = kStep;
  const DeepCase cases[] = {
      {"{\"description\": ", ", \"objects\": [], \"steps\": []}", "/description", 1},
      {"{\"$schema\": ", "}", "/$schema", 1},
      {"{\"objects\": [{\"id\": ", ", \"kind\": \"object\"}], \"steps\": []}", "/objects/0/id", 3},
      {"{\"objects\": [], \"steps\": [{\"title\": ", "}]}", "/steps/0/title", 3},
      {"{\"objects\": [], \"steps\": [{\"call\": \"XHighlightSelection\", \"expect\": "
       "{\"result\": ",
       "}}]}", "/steps/0/expect/result", 4},
  };
  for (const DeepCase& c : cases) {
    // Ten levels are enough to pass the limit in each case, since at least one level is already
    // open around the value. 150,000 must give the very same message: the run's length may play no
    // part once the limit is reached.
    for (const std::size_t levels : {10, 150000}) {
      // Without the closing brackets the text is also cut short, yet the expected message stays
      // the same. That holds only if the nesting is refused while reading, before the end of the
      // input is seen.
      for (const bool closed : {true, false}) {
        const std::string text = c.before + std::string(levels, '[') +
                                 (closed ? std::string(levels, ']') + c.after : std::string());
        // The first array too deep is the (10 - open)th of the run.
        const int deeper = 9 - c.open;
        std::string pointer = c.pointer;
        // The run's first array is the field's own value; each further one is entry 0 of the one
        // before. The ninth below "/description" is therefore the field's pointer with "/0" eight
        // times.
        for (int k = 0; k < deeper; ++k) pointer += "/0";
        // The bytes before the run, then the arrays allowed, then 1 because columns start at 1.
        // "{\"description\": " has 16 bytes, so the refused bracket is at 16 + 8 + 1 = column 25.
        const std::string column = std::to_string(std::string(c.before).size() + deeper + 1);
        EXPECT_EQ(ErrorOf(text), "p:f:1:" + column + ": " + pointer +
                                     ": arrays and objects nested deeper than 9 levels")
            << c.pointer << ", " << levels << " levels" << (closed ? "" : ", not closed");
      }
    }
  }
  // The deepest nesting the format has: an expected X manager call's path.
  const std::string deepest =
      "{\"objects\": [{\"id\": \"D\", \"kind\": \"object\", \"offers\": [\"KeloXManager\"]}, "
      "{\"id\": \"E\", \"kind\": \"objectEditor\", \"editedObject\": \"D\"}], \"steps\": [" +
      step + ", \"expect\": {\"xManagerCalls\": {\"D\": [{\"paths\": [[\"D\"]]}]}}}]}";
  // Exactly nine levels: root, steps, step, expectation, xManagerCalls, the list for "D", one
  // call, its paths, one path. Lowering the limit by one would refuse valid scenarios.
  EXPECT_EQ(ErrorOf(deepest), "no error");
  // An object one level deeper than that path is refused too.
  const std::string deeper = "{\"objects\": [], \"steps\": [" + step +
                             ", \"expect\": {\"xManagerCalls\": {\"D\": [{\"paths\": [[{}]]}]}}}]}";
  // The empty object is the tenth level. "D" is not declared in this text, yet the nesting is what
  // gets reported, since it is found before ids are looked up.
  EXPECT_THAT(ErrorOf(deeper),
              ::testing::EndsWith("/steps/0/expect/xManagerCalls/D/0/paths/0/0: arrays and "
                                  "objects nested deeper than 9 levels"));
}

// After the document only white space may come: a NUL byte, which the JSON
// parser takes for the end of its input, is no end of the file.
TEST(Reader, NothingButWhiteSpaceAfterTheDocument) {
  // A complete, valid scenario on one line, so whatever is refused below is due to the bytes added
  // after it.
  const std::string doc =
      "{\"objects\": [], \"steps\": [{\"call\": \"XHighlightSelection\", \"objects\": [], "
      "\"mode\": 1}]}";
  // The column of the first byte after the document.
  const std::string column = std::to_string(doc.size() + 1);
  // Both members are std::string because the added text can contain NUL bytes, which a C string
  // would cut off.
  struct TrailCase {
    std::string after;
    std::string error;  // empty: accepted
  };
  const std::string nul =
      "syntax error after the document - unexpected NUL byte; expected end of input";
  const TrailCase cases[] = {
      {"", ""},
      {" \r\n\t\n", ""},
      {std::string(1, '\0'), "p:f:1:" + column + ": " + nul},
      {std::string("\0junk", 5), "p:f:1:" + column + ": " + nul},
      {std::string("\0{}", 3), "p:f:1:" + column + ": " + nul},
      {std::string("\n  \0", 4), "p:f:2:3: " + nul},
      {" x", "p:f:1:" + std::to_string(doc.size() + 2) +
                 ": syntax error while parsing value - invalid literal; last read: '1}]} x'; "
                 "expected end of input"},
      {"{}", "p:f:1:" + column +
                 ": syntax error while parsing value - unexpected '{'; expected end of input"},
  };
  for (const TrailCase& c : cases) {
    EXPECT_EQ(ErrorOf(doc + c.after), c.error.empty() ? "no error" : c.error)
        << ::testing::PrintToString(c.after);
  }
}

// Lines end with LF, CRLF or a CR alone; columns count bytes from the
// line's start.
TEST(Reader, LinesEndWithLfCrLfOrCr) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    const std::string eol = end;
    const std::string text =
        "{\"objects\": []," + eol + "\"steps\": []," + eol + eol + "  \"colour\": 1}";
    EXPECT_EQ(ErrorOf(text), "p:f:4:3: /colour: unknown field \"colour\"")
        << ::testing::PrintToString(eol);
    // A syntax error too.
    EXPECT_EQ(ErrorOf("{" + eol + " ,"),
              "p:f:2:2: syntax error while parsing object key - unexpected ','; expected string "
              "literal")
        << ::testing::PrintToString(eol);
  }
}

// Expected calls name an object that the module can call so: content
// highlighting goes to the editor served, when it offers it; X manager
// calls to an object editor's edited object, when it offers that.
TEST(Reader, ExpectedCallsNameObjectsThatCanReceiveThem) {
  // The objects of a scenario and the inside of the step's "expect" object, with the outcome
  // wanted for the two together.
  struct ReceiverCase {
    const char* objects;
    const char* expect;
    bool valid;
  };
  // Being able to receive a call depends on the kind, the offers and the withdrawals together.
  // Content calls need an editor or objectEditor that offers ContentHighlight; a component that
  // offers it is refused, and so is an editor that offers and then withdraws it. X manager calls
  // need an object that an objectEditor edits and that offers KeloXManager itself: the offer on
  // the editor does not count, nor does an offering object nobody edits. The edited object's own
  // kind is free, as the component shows.
  const ReceiverCase cases[] = {
      {R"({"id": "E", "kind": "editor", "offers": ["ContentHighlight"]})",
       R"("contentCalls": {"E": []})", true},
      {R"({"id": "E", "kind": "objectEditor", "offers": ["ContentHighlight"]})",
       R"("contentCalls": {"E": []})", true},
      {R"({"id": "E", "kind": "editor"})", R"("contentCalls": {"E": []})", false},
      {R"({"id": "E", "kind": "editor", "offers": ["ContentHighlight"], "withdraws": ["ContentHighlight"]})",
       R"("contentCalls": {"E": []})", false},
      {R"({"id": "E", "kind": "component", "offers": ["ContentHighlight"]})",
       R"("contentCalls": {"E": []})", false},
      {R"({"id": "E", "kind": "editor"})", R"("contentCalls": {"E.cso": []})", false},
      {R"({"id": "X", "kind": "object", "offers": ["KeloXManager"]}, {"id": "E", "kind": "objectEditor", "editedObject": "X"})",
       R"("xManagerCalls": {"X": []})", true},
      {R"({"id": "X", "kind": "component", "offers": ["KeloXManager"]}, {"id": "E", "kind": "objectEditor", "editedObject": "X"})",
       R"("xManagerCalls": {"X": [{"paths": [["X"]]}]})", true},
      {R"({"id": "X", "kind": "object"}, {"id": "E", "kind": "objectEditor", "editedObject": "X"})",
       R"("xManagerCalls": {"X": []})", false},
      {R"({"id": "X", "kind": "object", "offers": ["KeloXManager"]})",
       R"("xManagerCalls": {"X": []})", false},
      {R"({"id": "X", "kind": "object", "offers": ["KeloXManager"]}, {"id": "E", "kind": "objectEditor", "editedObject": "X", "offers": ["KeloXManager"]})",
       R"("xManagerCalls": {"E": []})", false},
      {R"({"id": "X", "kind": "object", "offers": ["KeloXManager"], "withdraws": ["KeloXManager"]}, {"id": "E", "kind": "objectEditor", "editedObject": "X"})",
       R"("xManagerCalls": {"X": []})", false},
  };
  for (const ReceiverCase& c : cases) {
    // The step serves no editor at all, and the valid rows still pass. The check thus asks what
    // the declared objects could receive, not which editor this step addresses.
    const std::string text = std::string(R"({"objects": [)") + c.objects +
                             R"(], "steps": [{"call": "XHighlightSelection", "objects": [], )"
                             R"("mode": 1, "expect": {)" +
                             c.expect + "}}]}";
    const std::string error = ErrorOf(text);
    if (c.valid) {
      EXPECT_EQ(error, "no error") << c.objects << " " << c.expect;
    } else {
      // These words are common to the messages for content calls and X manager calls, so one check
      // serves both.
      EXPECT_THAT(error, ::testing::HasSubstr("cannot receive")) << c.objects << " " << c.expect;
    }
  }
}

// Checks the two directions against each other: a name or "0x" with eight hexadecimal digits to a
// value, and a value back to text.
TEST(Reader, ResultsByNameAndValue) {
  std::int32_t hr = 0;
  ASSERT_TRUE(qorksrx::sim::ResultByName("E_INVALIDARG", hr));
  EXPECT_EQ(hr, static_cast<std::int32_t>(0x80070057u));
  ASSERT_TRUE(qorksrx::sim::ResultByName("0x8004abcd", hr));
  // This value has no name, so it is written in hexadecimal, with capital digits even though it
  // was read in lower case.
  EXPECT_EQ(qorksrx::sim::ResultName(hr), "0x8004ABCD");
  // Seven digits are refused rather than padded, and so is a letter beyond f on the next line.
  EXPECT_FALSE(qorksrx::sim::ResultByName("0x8004abc", hr));
  EXPECT_FALSE(qorksrx::sim::ResultByName("0x8004abcg", hr));
  EXPECT_EQ(qorksrx::sim::ResultName(0), "S_OK");
  // A message without a place or a pointer.
  ReadError e;
  // A fresh ReadError has no position and no pointer. FormatError must then leave both out instead
  // of printing zeros, which gives just "p:f: m".
  e.message = "m";
  EXPECT_EQ(qorksrx::sim::FormatError("p", "f", e), "p:f: m");
}

TEST(Text, ShownEscapesWhatATerminalWouldObey) {
  using qorksrx::sim::Shown;
  // Printable text passes through unchanged, a two-byte UTF-8 letter included.
  EXPECT_EQ(Shown("plain \xc3\xa4 text/with:punctuation"), "plain \xc3\xa4 text/with:punctuation");
  // ASCII control characters and DEL become \x with two digits. An escape sequence thus loses only
  // its first byte's effect and stays readable: "\x1b[2J" shows as \x1b followed by "[2J".
  EXPECT_EQ(Shown("\x1b[2J\r\n\t\x7f"), "\\x1b[2J\\x0d\\x0a\\x09\\x7f");
  // Characters beyond ASCII are decoded first and shown by code point, not byte by byte: C2 85 is
  // U+0085. Besides control characters this covers the direction marks and the line separator.
  EXPECT_EQ(Shown("\xc2\x85\xc2\x9b\xe2\x80\xae\xe2\x81\xa6\xe2\x80\xa8"),
            "\\u0085\\u009b\\u202e\\u2066\\u2028");
  // The literal is split after the escapes because a hexadecimal escape takes in as many hex
  // digits as follow: "\xa0b" in one piece would be read as a single, too large escape.
  EXPECT_EQ(Shown("a\xc2\xa0"
                  "b\xe3\x80\x80"
                  "c"),
            "a\\u00a0b\\u3000c");
  // Every invisible character: format characters (zero-width ones, the byte
  // order mark, the soft hyphen), fillers, variation selectors, tags.
  EXPECT_EQ(Shown("a\xe2\x80\x8b"
                  "b\xef\xbb\xbf"
                  "c\xc2\xad"
                  "d\xe2\x81\xa0\xe3\x85\xa4\xef\xb8\x8f\xf3\xa0\x80\x81"),
            "a\\u200bb\\ufeffc\\u00add\\u2060\\u3164\\ufe0f\\U000e0001");
  // Marks and letters of any script stay as they are.
  EXPECT_EQ(Shown("Cafe\xcc\x81 \xd0\xb0 \xe0\xa4\x95\xe0\xa4\xbf"),
            "Cafe\xcc\x81 \xd0\xb0 \xe0\xa4\x95\xe0\xa4\xbf");
  // Bytes that are no UTF-8, a truncated sequence, an overlong one, a surrogate.
  EXPECT_EQ(Shown("\xff\xe2\x80"), "\\xff\\xe2\\x80");
  // Malformed sequences are shown byte by byte as \x, never decoded. C0 AF would otherwise come
  // out as "/" and ED A0 80 as the surrogate U+D800.
  EXPECT_EQ(Shown("\xc0\xaf\xed\xa0\x80"), "\\xc0\\xaf\\xed\\xa0\\x80");
}

// The suggestion comes back as ready text with a leading blank, to be appended to a message, or as
// an empty string when no name is near enough.
TEST(Text, TheClosestNameIsSuggestedOnlyForASlip) {
  using qorksrx::sim::DidYouMean;
  const std::vector<std::string> ids = {"Wheel", "Wheel.1", "Frame", "A"};
  EXPECT_EQ(DidYouMean("Whel", ids), " (did you mean \"Wheel\"?)");
  EXPECT_EQ(DidYouMean("Wehel", ids), " (did you mean \"Wheel\"?)");  // a swap
  // "Wheel.1" is one changed character away and "Wheel" two removed ones, so the nearer name wins.
  EXPECT_EQ(DidYouMean("Wheel.2", ids), " (did you mean \"Wheel.1\"?)");
  // "A" is only one change away, but that change is the whole name, so nothing is suggested.
  EXPECT_EQ(DidYouMean("B", ids), "");
  EXPECT_EQ(DidYouMean("Gearbox", ids), "");
  // A difference in case counts as a slip here, although as declared ids "Hub" and "hub" are
  // accepted side by side.
  EXPECT_EQ(DidYouMean("frame", ids), " (did you mean \"Frame\"?)");
  // The same name that got no suggestion above gets the nearest one when the last two arguments
  // are false and true.
  EXPECT_EQ(DidYouMean("Gearbox", ids, false, true), " (did you mean \"Frame\"?)");
}

// A name that differs from a known one only in how it is composed, by
// letters of another script that look the same, or by invisible characters,
// is suggested with what differs, however many bytes that is.
TEST(Text, ANameThatLooksTheSameIsSuggestedWithTheDifference) {
  using qorksrx::sim::DidYouMean;
  const std::string composed = "Caf\xc3\xa9";     // U+00E9
  const std::string decomposed = "Cafe\xcc\x81";  // e U+0301
  // "Cafe" is there to compete: it is the decomposed name without its accent and so very near in
  // characters. The composed form still has to be chosen, so a name that looks the same comes
  // before one that is merely close. The last entry holds U+1E0D followed by U+0307.
  const std::vector<std::string> ids = {composed, "Wheel", "Hub.1", "Cafe",
                                        "x\xe1\xb8\x8d\xcc\x87"};
  struct LookCase {
    std::string written;
    std::string suggestion;
  };
  // Differences are listed one by one, the written characters first: two Cyrillic letters give two
  // entries even though they are the same letter. In the second row the marks U+0307 U+0323 stand
  // in the opposite order; canonical ordering puts U+0323 first, which composes with "d" to
  // U+1E0D. When composition and look-alikes both differ, the reasons are joined and the entries
  // follow the order in the name. A plain slip gets no such explanation.
  const LookCase cases[] = {
      {decomposed, " (did you mean \"" + composed +
                       "\"? it differs only in Unicode normalisation: U+0065 U+0301 written for "
                       "U+00E9)"},
      // Marks in another order: the same canonical order.
      {"xd\xcc\x87\xcc\xa3",
       " (did you mean \"x\xe1\xb8\x8d\xcc\x87\"? it differs only in Unicode normalisation: U+0064 "
       "U+0307 U+0323 written for U+1E0D U+0307)"},
      // Cyrillic e and Latin e.
      {"Wh\xd0\xb5\xd0\xb5l",
       " (did you mean \"Wheel\"? it differs only by look-alike characters: "
       "U+0435 written for U+0065; U+0435 written for U+0065)"},
      // Greek capital eta, fullwidth 1.
      {"\xce\x97ub.\xef\xbc\x91",
       " (did you mean \"Hub.1\"? it differs only by look-alike "
       "characters: U+0397 written for U+0048; U+FF11 written for "
       "U+0031)"},
      {"Whe\xe2\x80\x8b"
       "el",
       " (did you mean \"Wheel\"? it differs only by invisible characters: an invisible U+200B)"},
      // Cyrillic a with a decomposed acute: both at once.
      {"C\xd0\xb0"
       "fe\xcc\x81",
       " (did you mean \"" + composed +
           "\"? it differs only in Unicode normalisation and by look-alike "
           "characters: U+0430 written for U+0061; U+0065 U+0301 written "
           "for U+00E9)"},
      // A slip is still a slip; a name far from all has none.
      {"Wheeel", " (did you mean \"Wheel\"?)"},
      {"Gearbox", ""},
  };
  for (const LookCase& c : cases) {
    EXPECT_EQ(DidYouMean(c.written, ids), c.suggestion) << c.written;
  }
  // Operations too: a Cyrillic C in an operation's name.
  EXPECT_EQ(DidYouMean("Get\xd0\xa1SO", {"GetCSO", "GetHSO"}, true, true),
            " (did you mean \"GetCSO\"? it differs only by look-alike characters: U+0421 written "
            "for U+0043)");
}

// Every place that a message after a run can name: each fault and failCall,
// each step, its expectation and every part and entry of it.
std::vector<std::string> NamedPlaces(const Scenario& s) {
  using qorksrx::sim::PointerAppend;
  // Filled in the order of the text's structure. Pointers stored in the scenario are taken as they
  // are; where only a parent has one, the rest is built here and has to follow the reader's own
  // scheme.
  std::vector<std::string> out;
  for (const auto& f : s.faults) out.push_back(f.pointer);
  for (const auto& step : s.steps) {
    out.push_back(step.pointer);
    for (const auto& f : step.faults) out.push_back(f.pointer);
    if (step.failCall) out.push_back(step.failCall->pointer);
    // Comes after the step's faults and failCall, which are named even when the step expects
    // nothing.
    if (!step.expect) continue;
    const auto& x = *step.expect;
    out.push_back(x.pointer);
    // Empty when the expectation gives no result; pushing it would name the document's root.
    if (!x.resultPointer.empty()) out.push_back(x.resultPointer);
    if (x.sets) {
      out.push_back(x.pointer + "/sets");
      for (const auto& set : *x.sets) {
        out.push_back(set.pointer);
        // Received entries are addressed by index below the set, such as
        // /steps/0/expect/sets/E~0x.cso/received/1.
        for (std::size_t k = 0; k < set.received.size(); ++k) {
          out.push_back(PointerAppend(set.pointer + "/received", k));
        }
      }
    }
    // Here the object's pointer leads straight to the list of calls, so the index follows it
    // directly, without a member name between as in the sets.
    if (x.contentCalls) {
      out.push_back(x.pointer + "/contentCalls");
      for (const auto& c : *x.contentCalls) {
        out.push_back(c.pointer);
        for (std::size_t k = 0; k < c.content.size(); ++k)
          out.push_back(PointerAppend(c.pointer, k));
      }
    }
    if (x.xManagerCalls) {
      out.push_back(x.pointer + "/xManagerCalls");
      for (const auto& c : *x.xManagerCalls) {
        out.push_back(c.pointer);
        // Each call contributes one element to xPaths, so its size is the number of calls, and a
        // call with an empty list of paths is still counted.
        for (std::size_t k = 0; k < c.xPaths.size(); ++k)
          out.push_back(PointerAppend(c.pointer, k));
      }
    }
  }
  return out;
}

// Each place is recorded while the file is read just where the text would
// have it found again: the command keeps no text for its messages.
void ExpectPlacesAsLocated(const std::string& text, const std::string& name) {
  // The checks below do not say which text they ran on; the trace adds the name to each failure.
  SCOPED_TRACE(name);
  Scenario s;
  ReadError e;
  qorksrx::sim::Places places;
  qorksrx::sim::ReadExtras extras;
  // The reader is handed only a pointer, so places must outlive the call, and it is filled while
  // the text is read.
  extras.places = &places;
  // A fatal check needs a function that returns void. It leaves only this helper, so the caller
  // goes on with its next text.
  ASSERT_TRUE(ReadScenario(text, s, e, extras)) << e.pointer << ": " << e.message;
  const std::vector<std::string> named = NamedPlaces(s);
  // Guards the loop: with no places to compare it would pass without having tested anything.
  EXPECT_FALSE(named.empty());
  for (const std::string& pointer : named) {
    // Two independent ways to the same place: Locate searches the text for the pointer, while
    // Places answers from what was noted during reading.
    const qorksrx::sim::Position want = qorksrx::sim::Locate(text, pointer);
    const qorksrx::sim::Position got = places.Of(pointer);
    EXPECT_GT(want.line, 0) << pointer;
    EXPECT_EQ(got.line, want.line) << pointer;
    EXPECT_EQ(got.column, want.column) << pointer;
  }
  // A place that is not there, or not one a message names, is unknown.
  EXPECT_EQ(places.Of("/steps/999999").line, 0);
  // This object may well be in the text, but no message after a run names it, so it is not
  // recorded and its place must be unknown as well.
  EXPECT_EQ(places.Of("/objects/0").line, 0);
  EXPECT_EQ(places.Of("/steps/0/expect/sets/nothing/received/01").line, 0);
}

// Runs the comparison over the example scenarios first, then over a text built to hold what they
// may lack.
TEST(Reader, RecordsThePlacesThatMessagesAfterARunName) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QORKSRX_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".json") continue;
    // Binary mode keeps the line ends as they are in the file, since columns count bytes.
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep the declaration from being parsed as
    // that of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ExpectPlacesAsLocated(text, entry.path().filename().string());
    ++files;
  }
  // Without a minimum, an empty or wrong directory would let the test pass on no files at all.
  EXPECT_GE(files, 10u);
  // Names that a pointer escapes, calls of both kinds, faults of the whole
  // scenario and of a step, CR and CRLF line ends.
  const std::string text =
      "{\"objects\": [{\"id\": \"R\", \"kind\": \"treeNode\"},\r\n"
      " {\"id\": \"E~x\", \"kind\": \"objectEditor\", \"rootChain\": [\"R\"], \"editedObject\": "
      "\"X\", \"offers\": [\"ContentHighlight\"]},\r"
      " {\"id\": \"X\", \"kind\": \"object\", \"offers\": [\"KeloXManager\"]},\n"
      " {\"id\": \"C\", \"kind\": \"component\", \"buildChain\": [\"R\", \"C\"]}],\n"
      "\"faults\": [{\"op\": \"GetCSO\", \"kind\": \"fail\"},\r\n {\"op\": \"GetHSO\", "
      "\"kind\": \"fail\"}],\n"
      "\"steps\": [\r\n"
      " {\"call\": \"XHighlightInKSREditor\", \"editor\": \"E~x\", \"paths\": [[\"C\"], null], "
      "\"mode\": 1, \"faults\": [{\"op\": \"GetCSO\", \"kind\": \"fail\"}], \"failCall\": "
      "{\"call\": 3},\r\n"
      "  \"expect\": {\"result\": \"S_OK\", \"sets\": {\"E~x.cso\": {\"received\": [\r\n"
      "   {\"path\": \"R/C\"},\n   {\"path\": \"R\", \"flag\": 1}]}, \"E~x.hso\": {}},\n"
      "   \"contentCalls\": {\"E~x\": [{\"components\": [\"C\"], \"scope\": 1, \"select\": "
      "true},\r {\"components\": [], \"scope\": 0, \"select\": false}]},\n"
      "   \"xManagerCalls\": {\"X\": [{\"paths\": [[\"R\", \"C\"]]}, {\"paths\": []}]}}},\n"
      " {\"call\": \"XHighlightSelection\", \"objects\": [\"C\"], \"mode\": 1, \"expect\": {}}]}\n";
  // The id "E~x" appears in pointers as "E~0x", so a lookup that skips the escaping fails here.
  // The lone CR after the second object and the one between the two content calls shift the line
  // numbers of what follows. The last step has an empty expectation, which adds its own pointer
  // and nothing below it.
  ExpectPlacesAsLocated(text, "escapes and line ends");
}

}  // namespace
