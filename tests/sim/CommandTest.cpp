// The command: exit statuses, what it prints, expectations compared, the
// audit after every step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "Cli.h"
#include "JsonText.h"
#include "QORPlatform.h"
#include "RunCommand.h"
#include "qorsim/World.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using qorksrx_sim_test::Command;
using qorksrx_sim_test::Ran;

// Writes the text under the test's temporary directory and returns the full path. The name is the
// whole identity of the file: a second call with the same name replaces the first one's content,
// and a few tests come back to a file by its name after the loop that wrote it. A failed open or
// write is not reported here; it shows up later as a scenario that cannot be read.
std::string File(const std::string& name, const std::string& text) {
  // TempDir() ends with a path separator, so the name is appended directly. Several tests below
  // rely on that too, when they build paths by hand or cut the separator off.
  const std::string path = ::testing::TempDir() + name;
  // Binary mode keeps "\n" as one byte, which the tests of exact sizes depend on. The stream is a
  // temporary, so it is flushed and closed at the semicolon, before a caller can hand the path to
  // the command.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Two plain components under an editor whose root is a tree node.
const char kWorld[] = R"(
    {"id": "Bike", "kind": "treeNode", "nodeType": 1},
    {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
    {"id": "Frame", "kind": "component", "buildChain": ["Bike", "Frame"]},
    {"id": "Wheel", "kind": "component", "buildChain": ["Bike", "Wheel"]})";

std::string Scenario(const std::string& steps, const std::string& faults = "[]") {
  // Both arguments go in as raw JSON text: the steps without their brackets, the faults with them,
  // which is why the default is "[]". Nothing is escaped or validated here, so a test can also
  // pass text that must be refused.
  return std::string("{\"objects\": [") + kWorld + "],\n\"faults\": " + faults + ",\n\"steps\": [" +
         steps + "]}";
}

const char kSelectBoth[] =
    R"({"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["Frame"], ["Wheel"]],
        "mode": 3)";

// What `test --json` found unmet in one file: each entry's pointer.
std::vector<std::string> Unmet(const std::string& file) {
  // Looks at the first result only, so the helper is meant for a single file. The pointers keep
  // the order in which the command reports them, and they include faults that never acted as well
  // as expectations that were not met. The file must be a valid scenario: on bad input there is no
  // JSON to parse.
  const Ran r = Command({"test", "--json", file});
  std::vector<std::string> out;
  const auto doc = qorksrx::sim::Json::parse(r.out);
  for (const auto& m : doc["results"][0]["mismatches"]) out.push_back(m["pointer"]);
  return out;
}

// Fixes the text form of a run: the step with its result, then what each set received, then the
// tree with the marks on it. The compared pieces are long so that the order of the lines and their
// indentation are checked along with the words.
TEST(Command, RunPrintsResultSetsAndTree) {
  const Ran r = Command({"run", File("run.json", Scenario(std::string(kSelectBoth) + "}"))});
  ASSERT_EQ(r.status, qorksrx::sim::kExitOk) << r.err;
  // The mode is printed with its symbolic name. The two published elements are the two paths of
  // kSelectBoth, and they reappear below as the two entries received by the selection set.
  EXPECT_THAT(r.out,
              HasSubstr("step 1: XHighlightInKSREditor(Structure, [Frame, Wheel], mode 3 "
                        "XHighlightSelectInstances)\n  result: S_OK, 2 elements published\n"));
  // Mode 3 ends up in the selection set with flag 0 and one dispatch. The highlight set is printed
  // although nothing touched it, so a reader can tell an untouched set from one left out.
  EXPECT_THAT(r.out, HasSubstr("  editor Structure\n    selection set Structure.cso: emptied 1, "
                               "dispatched 1, received "
                               "2\n      Bike/Frame (flag 0)\n      Bike/Wheel (flag 0)\n"
                               "    highlight set Structure.hso: untouched\n"));
  // Frame and Wheel are not declared as children of Bike in kWorld. They appear below it because
  // their published paths, Bike/Frame and Bike/Wheel, run through it.
  EXPECT_THAT(r.out, HasSubstr("  tree of Structure:\n    Bike (node type 1)\n"
                               "    |-- Frame  <- selected (flag 0)\n"
                               "    `-- Wheel  <- selected (flag 0)\n"));
  EXPECT_THAT(r.out, HasSubstr("\naudit: clean\n"));
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("trace:")));
}

// The same run with --trace, which adds the calls made on the host's objects. The first journalled
// call is a QueryInterface on the editor, and the dispatch appears under the set's own name,
// Structure.cso.
TEST(Command, TraceAddsTheJournal) {
  const Ran r =
      Command({"run", "--trace", File("trace.json", Scenario(std::string(kSelectBoth) + "}"))});
  ASSERT_EQ(r.status, qorksrx::sim::kExitOk) << r.err;
  EXPECT_THAT(r.out, HasSubstr("  trace:\n    Structure.QueryInterface("));
  EXPECT_THAT(r.out, HasSubstr("    Structure.cso.DispatchChange() -> S_OK\n"));
}

// Checks the JSON form by closing a circle: the result and sets printed by one run are pasted into
// a second scenario as its expectation, and that scenario must pass. Changing a field name or the
// shape of the sets on one side alone breaks it.
TEST(Command, JsonOutputIsTheExpectationFormat) {
  const std::string file = File(
      "json.json", Scenario(std::string(kSelectBoth) +
                            "}, {\"call\": \"XHighlightInRFLPEditor\", \"editor\": \"Structure\", "
                            "\"paths\": []}"));
  // The second step fails with E_FAIL, and yet the command exits with kExitOk. The status of a run
  // tells whether the scenario could be run, not what the highlighted calls returned.
  const Ran r = Command({"run", "--json", file});
  ASSERT_EQ(r.status, qorksrx::sim::kExitOk) << r.err;
  const auto doc = qorksrx::sim::Json::parse(r.out);
  const auto& step = doc["steps"][0];
  EXPECT_EQ(step["result"], "S_OK");
  EXPECT_EQ(step["resultValue"], "0x00000000");
  EXPECT_EQ(step["mode"], 3);
  // Children are indexed in drawing order: 0 is Frame and 1 is Wheel. The mark is the same text
  // that the picture puts behind its arrow.
  EXPECT_EQ(step["trees"][0]["roots"][0]["children"][1]["marks"][0], "selected (flag 0)");
  // Keys without content are left out rather than written as empty. This world has neither a
  // content highlighter nor an X manager, and --trace was not given.
  EXPECT_FALSE(step.contains("contentCalls"));
  EXPECT_FALSE(step.contains("xManagerCalls"));
  EXPECT_FALSE(step.contains("trace"));
  EXPECT_EQ(doc["audit"], "clean");
  // The RFLP entry has no mode.
  EXPECT_FALSE(doc["steps"][1].contains("mode"));
  EXPECT_EQ(doc["steps"][1]["result"], "E_FAIL");
  // What a run printed, pasted as the step's expectation, passes.
  qorksrx::sim::Json expect = {{"result", step["result"]}, {"sets", step["sets"]}};
  // The expectation is appended to the same step in the same world, so the second run has to
  // reproduce the first one exactly, including the counts of emptying and dispatching.
  const std::string again = File(
      "again.json", Scenario(std::string(kSelectBoth) + ", \"expect\": " + expect.dump() + "}"));
  const Ran t = Command({"test", again});
  EXPECT_EQ(t.status, qorksrx::sim::kExitOk) << t.out << t.err;
  EXPECT_THAT(t.out, HasSubstr("PASS "));
}

// Two things are wrong in one step, the result and the received list, and both must be reported,
// each with its own place. A mismatch does not stop the comparison of what follows it.
TEST(Command, MismatchesNameTheExpectationAndExitOne) {
  const std::string text = Scenario(std::string(kSelectBoth) + R"(,
      "expect": {"result": "E_FAIL",
                 "sets": {"Structure.cso": {"received": [{"path": "Bike/Frame", "flag": 1}],
                                            "emptied": 1, "dispatched": 1}}}})");
  const std::string file = File("mismatch.json", text);
  const Ran r = Command({"test", file});
  EXPECT_EQ(r.status, qorksrx::sim::kExitMismatch);
  // The place of a plain value is that of its key, while the place of a list entry further down is
  // that of the entry itself. The expected code is printed with its number, and the successful one
  // by name alone.
  EXPECT_THAT(r.out, HasSubstr(file + ":9:18: /steps/0/expect/result: result: expected E_FAIL "
                                      "(0x80004005), got S_OK\n"));
  // The place is the first differing entry's.
  EXPECT_THAT(r.out, HasSubstr(file + ":10:58: /steps/0/expect/sets/Structure.cso/received/0: set "
                                      "\"Structure.cso\" received: expected [Bike/Frame (flag 1)], "
                                      "got [Bike/Frame (flag 0), Bike/Wheel (flag 0)]; first "
                                      "difference at entry 1 of 1 expected, 2 got: expected "
                                      "Bike/Frame (flag 1), got Bike/Frame (flag 0)\n"));
  // The summary counts mismatches, not steps: one step was checked and two things in it differ.
  // The correct counts of emptied and dispatched in the same expectation add nothing to the
  // number.
  EXPECT_THAT(r.out, HasSubstr("FAIL " + file + ": 1 step(s), 1 checked, 2 mismatch(es)"));
}

// Once "sets" is given it speaks for the whole world: a set that it does not name is compared with
// zero activity. The step lists the highlight set as empty, which is true, and still fails because
// the selection set was emptied once. The place is that of "sets", since the unlisted set has none
// of its own.
TEST(Command, AnUnlistedSetMustBeUntouched) {
  const Ran r =
      Command({"test", File("unlisted.json",
                            Scenario(std::string(kSelectBoth) +
                                     ", \"expect\": {\"sets\": {\"Structure.hso\": {}}}}"))});
  EXPECT_EQ(r.status, qorksrx::sim::kExitMismatch);
  EXPECT_THAT(r.out, HasSubstr("/steps/0/expect/sets: set \"Structure.cso\" (not listed: "
                               "untouched) emptied: expected 0, got 1"));
}

// The good file comes first and still prints nothing, which shows that all files are read and
// validated before one of them is run. In the bad file the number 1 stands where a step object
// belongs, at column 27 of its single line.
TEST(Command, BadInputExitsTwoAndRunsNothing) {
  const std::string good = File("good.json", Scenario(std::string(kSelectBoth) + "}"));
  const std::string bad = File("bad.json", "{\"objects\": [], \"steps\": [1]}");
  const Ran r = Command({"test", good, bad});
  EXPECT_EQ(r.status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(r.err, "qorksrx-sim:" + bad + ":1:27: /steps/0: expected an object, got an integer\n");
  EXPECT_THAT(r.out, IsEmpty());
}

// Walks through the ways to misuse the command line: no command, an unknown one, two files for a
// command that takes one, a misspelt option and a file that does not exist. Asking for help is no
// misuse and ends with kExitOk.
TEST(Command, UsageAndUnreadableFilesExitTwo) {
  EXPECT_EQ(Command({}).status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(Command({"walk", "x.json"}).status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(Command({"run", "a.json", "b.json"}).status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(Command({"test", "--jsn", "a.json"}).status, qorksrx::sim::kExitBadInput);
  const Ran r = Command({"run", ::testing::TempDir() + "no-such-file.json"});
  EXPECT_EQ(r.status, qorksrx::sim::kExitBadInput);
  EXPECT_THAT(r.err, HasSubstr("no-such-file.json: No such file or directory\n"));
  EXPECT_EQ(Command({"--help"}).status, qorksrx::sim::kExitOk);
  EXPECT_EQ(Command({"-h"}).status, qorksrx::sim::kExitOk);
}

// Checks the audit that looks for references still held after a step. The afterBuild hook runs
// once the world exists and before the first step, so the reference it takes is found after that
// step.
TEST(Command, AReferenceKeptIsReportedAndExitsThree) {
  qorksrx::sim::RunOptions hooks;
  // A reference taken behind the module's back stands for one it kept.
  hooks.afterBuild = [](qorsim::World& world) {
    void* kept = nullptr;
    // A successful QueryInterface adds a reference that its caller must release. Here it is
    // deliberately never released, so the audit finds one reference too many on Frame, and it
    // names the interface the reference was taken through.
    world.Find("Frame")->Identity()->QueryInterface(IID_QORIBuildPath, &kept);
  };
  const std::string file = File(
      "audit.json", Scenario(std::string(kSelectBoth) + "}, " + std::string(kSelectBoth) + "}"));
  // Neither step has an expectation, which alone would give kExitMismatch. The audit outranks that
  // and the command ends with kExitAudit. The two steps are needed to show that a reference still
  // held in the second one is not reported again.
  const Ran r = Command({"test", file}, hooks);
  EXPECT_EQ(r.status, qorksrx::sim::kExitAudit);
  // A problem found by the audit belongs to a whole step, so its place is the step's opening brace
  // at 7:11. The summary line names the audit beside the count of steps.
  EXPECT_THAT(r.out, HasSubstr(file + ":7:11: /steps/0: audit: 'Frame' kept 1 reference(s) "
                                      "through QORIBuildPath\n"));
  EXPECT_THAT(r.out, HasSubstr("FAIL " + file + ": 2 step(s), none checked, audit problems\n"));
  // Reported once, after the step that first showed it.
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("/steps/1: audit")));
  // A plain run detects the same problem with the same status. It has no verdict line to put it
  // in, so the closing audit line carries it.
  const Ran run = Command({"run", file}, hooks);
  EXPECT_EQ(run.status, qorksrx::sim::kExitAudit);
  EXPECT_THAT(run.out, HasSubstr("audit: PROBLEMS"));
}

// Four steps over one world. A build that fails costs its own element and the result stays S_OK; a
// build that raises ends the call after the set was emptied, with nothing received; a failure of
// call 2 comes before the emptying, so the sets stay untouched; and the last step, with the faults
// cleared, publishes both elements again. The faults must each have acted too, or the test would
// not exit with kExitOk.
TEST(Command, ScriptedFaultsAndARaisedFault) {
  // The first build fails; then every build raises.
  const std::string steps =
      std::string(kSelectBoth) + R"(,
        "faults": [{"op": "BuildPathElement", "target": "Frame", "kind": "fail", "result": "0x8004ABCD", "times": 1}],
        "expect": {"result": "S_OK", "sets": {"Structure.cso": {"received": [{"path": "Bike/Wheel", "flag": 0}], "emptied": 1, "dispatched": 1}}}},
      )" +
      kSelectBoth +
      R"(, "clearFaults": true, "faults": [{"op": "BuildPathElement", "kind": "throw"}],
        "expect": {"result": "exception", "sets": {"Structure.cso": {"emptied": 1}}}},
      )" +
      kSelectBoth +
      R"(, "clearFaults": true, "failCall": {"call": 2},
        "expect": {"result": "E_FAIL", "sets": {}}},
      )" +
      kSelectBoth +
      R"(, "clearFaults": true,
        "expect": {"result": "S_OK", "sets": {"Structure.cso": {"received": [{"path": "Bike/Frame", "flag": 0}, {"path": "Bike/Wheel", "flag": 0}], "emptied": 1, "dispatched": 1}}}})";
  const Ran r = Command({"test", File("faults.json", Scenario(steps))});
  EXPECT_EQ(r.status, qorksrx::sim::kExitOk) << r.out << r.err;
}

// "through" limits a fault to calls made through one interface. The first two steps aim the same
// failure at Frame, through PathAccess, where it changes nothing, and through BuildPath, where
// Frame drops out. The third gives failCall a kind: the call raises instead of returning an error,
// so the result is "exception" where the default kind gives E_FAIL.
TEST(Command, AFaultThroughOneInterfaceAndAFailedCallOfAnyKind) {
  const std::string steps = std::string(kSelectBoth) + R"(,
        "faults": [{"op": "BuildPathElement", "target": "Frame", "kind": "fail", "through": "PathAccess"}],
        "expect": {"sets": {"Structure.cso": {"received": [{"path": "Bike/Frame", "flag": 0}, {"path": "Bike/Wheel", "flag": 0}], "emptied": 1, "dispatched": 1}}}},
      )" + kSelectBoth + R"(, "clearFaults": true,
        "faults": [{"op": "BuildPathElement", "target": "Frame", "kind": "fail", "through": "BuildPath"}],
        "expect": {"sets": {"Structure.cso": {"received": [{"path": "Bike/Wheel", "flag": 0}], "emptied": 1, "dispatched": 1}}}},
      )" + kSelectBoth + R"(, "clearFaults": true, "failCall": {"call": 2, "kind": "throw"},
        "expect": {"result": "exception", "sets": {}}})";
  // Every expectation is met; the fault through PathAccess, which the
  // build never goes through, is the one thing reported.
  const std::string file = File("through.json", Scenario(steps));
  // The file is run twice, here for the status and inside Unmet for the pointers. The unused fault
  // alone is enough to turn a test with met expectations into a failure.
  EXPECT_EQ(Command({"test", file}).status, qorksrx::sim::kExitMismatch);
  EXPECT_EQ(Unmet(file), std::vector<std::string>{"/steps/0/faults/0"});
}

// Runs the examples under the option --item-check against the expectations written in them.
// Because a file with nothing checked ends with kExitMismatch, kExitOk also proves that each of
// these examples still compares something.
TEST(Command, TheHostsPerItemCheckOnEveryExample) {
  for (const char* name : {"bike", "object-editor", "ports", "representations"}) {
    const Ran r =
        Command({"test", "--item-check", std::string(QORKSRX_EXAMPLES_DIR) + "/" + name + ".json"});
    EXPECT_EQ(r.status, qorksrx::sim::kExitOk) << name << ": " << r.out << r.err;
  }
}

// The picture merges two sources: the children that the scenario declares and the paths that were
// published. It also has to stay small when the declared tree is huge, since a node may be listed
// by several parents or twice by the same one.
TEST(Command, TreePicturesGrowTheDeclaredTreeAndThePublishedPaths) {
  // A chain of nodes that each list the next one twice: a tree far larger
  // than the world, which the picture cuts.
  std::string chain;
  // Writes N0 to N29, each naming its successor twice; N30 is declared in the text below because
  // the last node of the loop refers to it. Drawn in full, the number of nodes would double on
  // each level and reach 2^30 copies of N30.
  for (int i = 0; i < 30; ++i) {
    chain += ", {\"id\": \"N" + std::to_string(i) +
             "\", \"kind\": \"treeNode\", \"nodeType\": 5, \"children\": [\"N" +
             std::to_string(i + 1) + "\", \"N" + std::to_string(i + 1) + "\"]}";
  }
  // The remaining objects cover one case each. Zero has no node type, Closed has children but no
  // list of them, Part builds a path through Zero, Loose has no chain at all, and the editor Tree
  // has its selection set switched off. Part is listed twice in the step to show how a repeated
  // element is counted.
  const std::string text = R"({"objects": [
      {"id": "Root", "kind": "treeNode", "nodeType": 4, "children": ["Zero", "Closed", "N0"]},
      {"id": "Zero", "kind": "treeNode"},
      {"id": "Closed", "kind": "treeNode", "nodeType": 6, "hasChildrenList": false, "children": ["Zero"]},
      {"id": "N30", "kind": "treeNode", "nodeType": 5},
      {"id": "Part", "kind": "component", "buildChain": ["Root", "Zero", "Part"]},
      {"id": "Loose", "kind": "component"},
      {"id": "Tree", "kind": "editor", "rootChain": ["Root"], "selectionSet": null})" +
                           chain + R"(],
    "steps": [{"call": "XHighlightInKSREditor", "editor": "Tree",
               "paths": [["Part"], ["Loose"], ["Part"]], "mode": 2}]})";
  const Ran r = Command({"run", File("tree.json", text)});
  ASSERT_EQ(r.status, qorksrx::sim::kExitOk) << r.err;
  // Zero shows node type 0 as the default, and Part appears below it although Zero declares no
  // children. Its two publications become one line with "x2". Closed is drawn without Zero beneath
  // it, as it has no children list to read. N0 lists N1 twice, yet N1 directly carries the corner
  // of a last child.
  EXPECT_THAT(r.out, HasSubstr("  tree of Tree:\n    Root (node type 4)\n"
                               "    |-- Zero (node type 0)\n"
                               "    |   `-- Part  <- highlighted x2\n"
                               "    |-- Closed (node type 6)\n"
                               "    `-- N0 (node type 5)\n"
                               "        `-- N1 (node type 5)\n"));
  // The path of Loose does not start at the editor's root, so the element stands on a line of its
  // own beside the tree, at the same indentation as the root.
  EXPECT_THAT(r.out, HasSubstr("\n    Loose  <- highlighted\n"));
  // The bound counts lines, not characters. It is generous on purpose: it has to tell a cut
  // picture from one that would run to a billion lines, not to fix where the cut falls.
  EXPECT_LT(std::count(r.out.begin(), r.out.end(), '\n'), 400);
}

TEST(Command, SetsOfTheirOwnAndSetsOfNoEditor) {
  const std::string text = R"({"objects": [
      {"id": "Bike", "kind": "treeNode", "nodeType": 1},
      {"id": "Shared", "kind": "selectionSet"},
      {"id": "Spare", "kind": "highlightSet"},
      {"id": "Pair", "kind": "editor", "rootChain": ["Bike"], "selectionSet": "Shared"},
      {"id": "Frame", "kind": "component", "buildChain": ["Bike", "Frame"]}],
    "steps": [{"call": "XHighlightInKSREditor", "editor": "Pair", "paths": [["Frame"]], "mode": 1,
               "expect": {"sets": {"Shared": {"received": [{"path": "Bike/Frame", "flag": 1}],
                                              "emptied": 1}}}}]})";
  const std::string file = File("shared.json", text);
  const Ran r = Command({"run", file});
  ASSERT_EQ(r.status, qorksrx::sim::kExitOk) << r.err;
  // Mode 1 differs from mode 3 in the other tests: the element gets flag 1 and nothing is
  // dispatched. The heading "sets of no editor" comes after the editors, so both sections are
  // checked in one piece.
  EXPECT_THAT(r.out, HasSubstr("  editor Pair\n    selection set Shared: emptied 1, dispatched 0, "
                               "received 1\n      Bike/Frame (flag 1)\n"
                               "    highlight set Pair.hso: untouched\n"
                               "  sets of no editor\n    highlight set Spare: untouched\n"
                               "    selection set Pair.cso: untouched\n"));
  // The expectation names Shared alone, so this also checks that the sets of no editor are
  // compared: Pair.cso, Pair.hso and Spare all have to be untouched.
  EXPECT_EQ(Command({"test", file}).status, qorksrx::sim::kExitOk);
}

// Some editors receive the paths through a call of their own instead of through a set. Their calls
// are printed under the object's name with the arguments as received: a single path with its scope
// for content highlighting, and a list of paths for the X manager.
TEST(Command, CallsOfEditorsThatTakeThePathsThemselves) {
  const Ran content =
      Command({"run", std::string(QORKSRX_EXAMPLES_DIR) + "/content-highlighting.json"});
  EXPECT_THAT(content.out, HasSubstr("  content highlighting of Catalog:\n"
                                     "    HighlightContent([Wheel], scope 1, select false)\n"));
  const Ran x = Command({"run", std::string(QORKSRX_EXAMPLES_DIR) + "/object-editor.json"});
  EXPECT_THAT(x.out,
              HasSubstr("  X manager of Sheet:\n    HighlightPLMIDPaths([[Frame], [Wheel]])\n"));
}

// Uses run, not test, so expectations are not compared here. An exit with kExitOk says that the
// example could be read, that it ran to its end and that the audit found nothing.
TEST(Command, EveryBundledExampleIsAValidScenario) {
  for (const char* name :
       {"bike", "content-highlighting", "instances-fallback", "instances-rflp", "object-editor",
        "plain-components", "ports", "representations", "rflp-editor-entry"}) {
    const std::string file = std::string(QORKSRX_EXAMPLES_DIR) + "/" + name + ".json";
    const Ran r = Command({"run", file});
    EXPECT_EQ(r.status, qorksrx::sim::kExitOk) << name << ": " << r.err;
  }
}

// ---- never a crash, never a silent failure

#if !defined(_WIN32)
// The program itself, through the shell: what it wrote and how it ended.
struct Exited {
  int status;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// `prefix` comes before the program in the shell's command: a `cd DIR &&`,
// a pipe that feeds it.
Exited Program(const std::string& arguments, const std::string& redirect = "",
               const std::string& prefix = "") {
  // Standard error goes through a file because popen hands back one stream only. The process id
  // keeps test processes that run at the same time apart; within one process the file is
  // overwritten by each call, so it is read before the function returns.
  const std::string errFile = ::testing::TempDir() + "program-" + std::to_string(getpid()) + ".err";
  // The error redirection stands before the caller's redirect, so it belongs to the program even
  // when the redirect starts a pipe. With a pipe behind the program the shell reports the status
  // of the last command, so a caller cannot rely on status then. A pipe in the prefix leaves the
  // program last, and its status is kept. The quoted paths must not contain a single quote.
  const std::string command =
      prefix + "'" + QORKSRX_SIM_PROGRAM + "' " + arguments + " 2>'" + errFile + "'" + redirect;
  // A status of -1 is no exit status a program can have, so a failed popen cannot be taken for an
  // outcome of the program.
  Exited e{-1, "", ""};
  std::FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return e;
  // The output is drained to its end before pclose. Closing earlier would break the pipe under a
  // program that is still writing and change how it ends.
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) e.out.append(buf, n);
  // pclose waits for the shell and returns a wait status, not an exit status. A shell reports a
  // command killed by a signal as 128 plus its number, and the second branch gives the same number
  // when the shell itself was replaced by the command, so an abort looks the same either way.
  const int w = pclose(p);
  e.status = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
  std::ifstream in(errFile, std::ios::binary);
  e.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return e;
}
#endif

TEST(Command, FilesThatCannotBeReadExitTwoWithTheSystemsReason) {
  // The directory named without its final separator, as one would type it.
  const std::string temp = ::testing::TempDir();
  // Cuts off exactly one character, the separator that TempDir() ends with.
  const std::string dir = temp.substr(0, temp.size() - 1);
  struct Case {
    std::string file;
    std::string reason;
  };
  // Both the path and the reason are compared exactly below, so these texts are the system's own
  // wording for the failure.
  std::vector<Case> cases = {{dir, ": Is a directory\n"},
                             {temp + "missing.json", ": No such file or directory\n"}};
#if !defined(_WIN32)
  // Reading it fails after it opened: also for root, whom no permission stops.
  cases.push_back({"/proc/self/mem", ": Input/output error\n"});
  // The superuser may read a file whatever its mode, so the case would not fail as expected there.
  // The file is written first and locked afterwards, as File needs to be able to open it.
  if (geteuid() != 0) {
    const std::string locked = File("locked.json", "{}");
    chmod(locked.c_str(), 0);
    cases.push_back({locked, ": Permission denied\n"});
  }
#endif
  // The unreadable file is followed by a good one. The empty output shows that the good one was
  // not run either, and the exact comparison of the error text shows that nothing else was said.
  for (const Case& c : cases) {
    const Ran r =
        Command({"test", c.file, File("fine.json", Scenario(std::string(kSelectBoth) + "}"))});
    EXPECT_EQ(r.status, qorksrx::sim::kExitBadInput) << c.file;
    EXPECT_EQ(r.err, "qorksrx-sim:" + c.file + c.reason);
    EXPECT_THAT(r.out, IsEmpty()) << c.file;
  }
#if !defined(_WIN32)
  // Not even the program's own reading of a directory aborts.
  const Exited e = Program("run '" + dir + "'");
  EXPECT_EQ(e.status, qorksrx::sim::kExitBadInput) << e.err;
  EXPECT_THAT(e.err, HasSubstr(": Is a directory\n"));
#endif
}

// A component whose path is `length` elements long: one tree node, again and
// again, and the component at the end; and a tree `depth` levels deep.
std::string DeepScenario(std::size_t length, std::size_t depth) {
  // Length counts the elements of the path, the component included. The loop adds length - 2
  // entries to the first one, and "Long" ends the chain: for 60,000 that is 59,999 times Bike and
  // one Long. A length below 2 still gives a path of two elements.
  std::string chain = "\"Bike\"";
  // An entry such as , "Bike" takes 8 characters, so 9 for each element is enough to append them
  // all without growing the string again.
  chain.reserve(length * 9);
  for (std::size_t i = 1; i + 1 < length; ++i) chain += ", \"Bike\"";
  std::string text = R"({"description": "deep", "objects": [
      {"id": "Bike", "kind": "treeNode", "nodeType": 4, "children": ["T0"]},
      {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
      {"id": "Long", "kind": "component", "buildChain": [)" +
                     chain + R"(, "Long"]})";
  // Links T0 to T(depth - 1) in a single line of descent, and the last one has no children. Bike
  // always names T0 as its child, so depth must be at least 1 for the reference to resolve.
  for (std::size_t i = 0; i < depth; ++i) {
    text += ",\n{\"id\": \"T" + std::to_string(i) + "\", \"kind\": \"treeNode\", \"nodeType\": 5" +
            (i + 1 < depth ? ", \"children\": [\"T" + std::to_string(i + 1) + "\"]" : "") + "}";
  }
  return text + R"(],
    "steps": [{"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["Long"]],
               "mode": 2, "expect": {"result": "S_OK"}}]})";
}

// Covers the two ways a run can become too deep, the published path and the declared tree, for
// text, trace and JSON. Text is shortened in the middle; JSON never is, because its paths are
// meant to be compared.
TEST(Command, PathsAndTreesOfAnyDepthPrintWithinBounds) {
  // A path of 60,000 elements (a walk that recursed overflowed the stack at
  // 50,000), and a tree far deeper than any picture.
  const std::string file = File("deep.json", DeepScenario(60000, 1000));
  const Ran r = Command({"run", "--trace", file});
  ASSERT_EQ(r.status, qorksrx::sim::kExitOk) << r.err;
  // The first six and the last six elements stay visible, which leaves 60,000 - 12 = 59,988 for
  // the count in the middle. Both ends matter to a reader: where the path starts and which
  // component it reaches.
  EXPECT_THAT(r.out,
              HasSubstr("      Bike/Bike/Bike/Bike/Bike/Bike/... 59988 more .../Bike/Bike/Bike/"
                        "Bike/Bike/Long\n"));
  // In the tree the long path is folded into a single line that says how many levels it stands
  // for, so the highlighted component at its end is still drawn. The declared branch, which has no
  // marked element at its end, is simply stopped with a note.
  EXPECT_THAT(r.out, HasSubstr("-- ... 59953 levels ...\n"));
  EXPECT_THAT(r.out, HasSubstr("`-- Long  <- highlighted\n"));
  EXPECT_THAT(r.out, HasSubstr("`-- ... deeper levels not drawn\n"));
  // Long trace lines are shortened too.
  EXPECT_THAT(r.out, HasSubstr(" characters ..."));
  // Printed in full, the path alone would take 59,999 times five characters plus four, or 299,999.
  // Staying below 60,000 for the whole output with its trace proves that no part of it holds the
  // path unshortened.
  EXPECT_LT(r.out.size(), 60000u);
  const Ran j = Command({"run", "--json", file});
  ASSERT_EQ(j.status, qorksrx::sim::kExitOk) << j.err;
  const auto doc = qorksrx::sim::Json::parse(j.out);
  // The JSON keeps the path whole: it is what an expectation compares.
  const std::string path = doc["steps"][0]["sets"]["Structure.hso"]["received"][0]["path"];
  // A path of 60,000 elements has 59,999 separators, so the count shows that none was dropped. It
  // is found in the highlight set because the scenario uses mode 2.
  EXPECT_EQ(std::count(path.begin(), path.end(), '/'), 59999);
}

// Lost output must not end with a successful status. It is checked at three levels: an in-process
// stream that fails from the start, the real program writing to a full device, and a reader that
// leaves early.
TEST(Command, OutputThatCannotBeWrittenExitsTwo) {
  // A stream that takes nothing stands for a full disk.
  std::ostringstream err;
  // A stream without a buffer is in a failed state from its construction, so each write to it is
  // ignored. There is no system call behind it, and the message is therefore compared without a
  // reason.
  std::ostream nowhere(nullptr);
  const std::string file = File("out.json", Scenario(std::string(kSelectBoth) + "}"));
  // Calls the entry point directly, since the test has to supply the output stream itself.
  EXPECT_EQ(qorksrx::sim::Main({"run", file}, nowhere, err), qorksrx::sim::kExitBadInput);
  EXPECT_THAT(err.str(), HasSubstr("qorksrx-sim: cannot write the output"));
#if !defined(_WIN32)
  // Writing to /dev/full always fails with the error for a full disk, which gives the message a
  // fixed reason to compare.
  const Exited full = Program("run '" + file + "'", " >/dev/full");
  EXPECT_EQ(full.status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(full.err, "qorksrx-sim: cannot write the output: No space left on device\n");
  EXPECT_EQ(Program("test '" + file + "'", " >/dev/full").status, qorksrx::sim::kExitBadInput);
  // Output larger than a buffer, which fails before the end: the reason too.
  const std::string bike = std::string(QORKSRX_EXAMPLES_DIR) + "/bike.json";
  // One entry for each way of producing output, as a failure may come in the middle of the writing
  // instead of at the end. The exact comparison also rules out a second message after the first.
  for (const std::string& args :
       {"run --json '" + bike + "'", "run '" + bike + "'", "test --json '" + bike + "'",
        "report '" + bike + "' -o -", "run --trace '" + bike + "'"}) {
    const Exited e = Program(args, " >/dev/full");
    EXPECT_EQ(e.status, qorksrx::sim::kExitBadInput) << args;
    EXPECT_EQ(e.err, "qorksrx-sim: cannot write the output: No space left on device\n") << args;
  }
  // A text this short may stay in a buffer until the end, in which case the failure shows up only
  // when it is flushed.
  EXPECT_EQ(Program("--version", " >/dev/full").status, qorksrx::sim::kExitBadInput);
  // A reader that goes away early ends the program quietly, as it does other
  // tools: the large output does not fit in the pipe before the reader goes.
  const std::string big = File("big.json", DeepScenario(30000, 1));
  // The path alone takes 149,999 characters in the JSON, more than a pipe usually holds, so the
  // program is still writing when head leaves. Only the error text is compared, because the
  // shell's status is that of head.
  const Exited closed = Program("run --json '" + big + "'", " | head -c 1 >/dev/null");
  EXPECT_THAT(closed.err, IsEmpty());
#endif
}

// A stream buffer whose reading fails as a closed descriptor's does: it
// raises.
class FailingBuffer : public std::streambuf {
 protected:
  // The buffer never provides characters, so the very first read ends up here. How the exception
  // surfaces depends on the reader: functions of the stream catch it and mark the stream as bad,
  // while reading the buffer directly lets it through. Both must end in a message.
  int_type underflow() override { throw std::ios_base::failure("reading failed"); }
};

// Replaces standard input in-process first and then repeats the check with the real program. The
// in-process message is compared by its beginning only, since the raised failure carries no system
// error that could be relied on.
TEST(Command, StandardInputThatCannotBeReadIsAReasonNotAnAbort) {
  FailingBuffer buffer;
  std::istream in(&buffer);
  qorksrx::sim::Console console;
  // The console only points to the stream, so both the stream and its buffer have to outlive the
  // command.
  console.in = &in;
  const Ran r = Command({"run", "-"}, {}, console);
  EXPECT_EQ(r.status, qorksrx::sim::kExitBadInput);
  EXPECT_THAT(r.err, ::testing::StartsWith("qorksrx-sim:<stdin>: cannot read standard input"));
  EXPECT_THAT(r.out, IsEmpty());
#if !defined(_WIN32)
  // The program with its standard input closed.
  const Exited e = Program("run -", " <&-");
  // "<&-" starts the program with descriptor 0 closed, so reading it fails with the system's error
  // for a bad descriptor instead of giving an empty input.
  EXPECT_EQ(e.status, qorksrx::sim::kExitBadInput) << e.err;
  EXPECT_EQ(e.err, "qorksrx-sim:<stdin>: cannot read standard input: Bad file descriptor\n");
#endif
}

// The limit is checked for input whose size is known beforehand and for input that has to be
// counted while it is read. The limit itself is still allowed: 2,048 bytes pass with a limit of
// 2048 and are refused with 2047.
TEST(Command, AnInputLargerThanTheLimitIsRefusedWhateverItIs) {
  // A valid scenario of exactly 2,048 bytes.
  std::string text = Scenario(std::string(kSelectBoth) + ", \"expect\": {\"result\": \"S_OK\"}}");
  // Pads the scenario with a description placed right after the opening brace. The key, quotes,
  // comma and spaces around the padding take 16 + 3 = 19 characters, which is why 19 is subtracted
  // along with the current size. The text must be shorter than 2,029 characters beforehand, or the
  // subtraction would wrap around.
  text.insert(1, "\"description\": \"" + std::string(2048 - text.size() - 19, 'x') + "\", ");
  ASSERT_EQ(text.size(), 2048u);
  const std::string file = File("limit.json", text);
  // The limit is echoed in bytes and again with its unit. The same text is used for all kinds of
  // input below, so a file, a device and standard input have to give the same explanation.
  const std::string refused =
      "larger than the input limit of 1024 bytes (1K) (--max-input-size raises it)\n";
  // A regular file, refused by its size; at the limit, read.
  const Ran r = Command({"test", "--max-input-size", "1K", file});
  EXPECT_EQ(r.status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(r.err, "qorksrx-sim:" + file + ": " + refused);
  EXPECT_THAT(r.out, IsEmpty());
  EXPECT_EQ(Command({"test", "--max-input-size", "2048", file}).status, qorksrx::sim::kExitOk);
  EXPECT_EQ(Command({"test", "--max-input-size", "2047", file}).status,
            qorksrx::sim::kExitBadInput);
  EXPECT_EQ(Command({"test", file}).status, qorksrx::sim::kExitOk);  // the default: 1G
  // Standard input, counted as it is read.
  std::istringstream in(text);
  qorksrx::sim::Console console;
  console.in = &in;
  const Ran s = Command({"run", "--max-input-size", "1k", "-"}, {}, console);
  EXPECT_EQ(s.status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(s.err, "qorksrx-sim:<stdin>: " + refused);
#if !defined(_WIN32)
  // A device that never ends, named or as standard input, and a pipe.
  const Ran zero = Command({"run", "--max-input-size", "1K", "/dev/zero"});
  EXPECT_EQ(zero.status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(zero.err, "qorksrx-sim:/dev/zero: " + refused);
  for (const auto& [redirect, prefix] :
       {std::pair<std::string, std::string>{" </dev/zero", ""}, {"", "cat /dev/zero | "}}) {
    // The first pair connects the device directly and the second feeds it through a pipe. In the
    // second one the program is the last command, so the status is its own and not that of cat,
    // which ends when the pipe breaks.
    const Exited e = Program("run --max-input-size 1K -", redirect, prefix);
    EXPECT_EQ(e.status, qorksrx::sim::kExitBadInput) << prefix;
    EXPECT_EQ(e.err, "qorksrx-sim:<stdin>: " + refused) << prefix;
  }
#endif
  // Sizes: a positive number of bytes, with K, M or G.
  for (const char* size :
       {"", "0", "0K", "1X", "-1", "K", "1.5M", "1KB", "18446744073709551616", "17179869184G"}) {
    // Two of these sizes are about overflow: 18446744073709551616 is 2^64, one more than 64 bits
    // can hold, and 17179869184G is a number that fits but becomes 2^34 times 2^30, again 2^64,
    // once the unit is applied. A check of the digits alone would let the second one wrap to zero.
    const Ran bad = Command({"run", "--max-input-size", size, file});
    EXPECT_EQ(bad.status, qorksrx::sim::kExitBadInput) << size;
    EXPECT_THAT(bad.err, HasSubstr("is not a size")) << size;
  }
  // The counterpart that must be accepted. 16777216G is 2^24 times 2^30, or 2^54 bytes, which is
  // large but still fits, so the refusal above must not come from a cautious bound on the digits.
  for (const char* size : {"3M", "1g", "16777216G"}) {
    EXPECT_EQ(Command({"test", "--max-input-size", size, file}).status, qorksrx::sim::kExitOk)
        << size;
  }
  // The option is the last word here, so there is nothing left to be its value.
  EXPECT_EQ(Command({"run", file, "--max-input-size"}).status, qorksrx::sim::kExitBadInput);
  EXPECT_THAT(Command({"help", "run"}).out, HasSubstr("--max-input-size SIZE"));
  EXPECT_EQ(qorksrx::sim::kDefaultMaxInputSize, std::uint64_t{1} << 30);
}

// Running out of memory is the tool's own failure and not a result of the scenario. A scripted
// fault that throws becomes the result "exception" of its step, whereas this exception has to end
// the command with kExitBadInput, wherever it is raised.
TEST(Command, OutOfMemoryEndsWithAMessageAndExitTwo) {
  const std::string file = File(
      "memory.json", Scenario(std::string(kSelectBoth) + ", \"expect\": {\"result\": \"S_OK\"}}"));
  struct Case {
    const char* what;
    std::function<void(qorsim::World&)> afterBuild;
  };
  const std::vector<Case> cases = {
      {"building", [](qorsim::World&) { throw std::bad_alloc(); }},
      // Inside the module's call, where no scripted fault raised it.
      {"in a step",
       [](qorsim::World& w) {
         // Raises from within a build, a call that highlighting these paths makes, so the
         // exception passes through the called module before it reaches the command. It must not
         // be turned into a step's result on the way.
         w.OnCall("BuildPathElement", nullptr, [] { throw std::bad_alloc(); });
       }},
  };
  for (const Case& c : cases) {
    qorksrx::sim::RunOptions hooks;
    hooks.afterBuild = c.afterBuild;
    for (const char* command : {"run", "test"}) {
      const Ran r = Command({command, file}, hooks);
      EXPECT_EQ(r.status, qorksrx::sim::kExitBadInput) << c.what << ", " << command;
      // The output has to be empty as well as the message exact: a step that was already finished
      // must not leave half a report behind.
      EXPECT_EQ(r.err, "qorksrx-sim: out of memory while running " + file + "\n") << c.what;
      EXPECT_THAT(r.out, IsEmpty()) << c.what;
    }
  }
  qorksrx::sim::RunOptions hooks;
  // The report is a command with an output file of its own, so it is checked separately, with the
  // failure during building.
  hooks.afterBuild = cases[0].afterBuild;
  const std::string page = ::testing::TempDir() + "memory.html";
  const Ran r = Command({"report", file, "-o", page}, hooks);
  EXPECT_EQ(r.status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(r.err, "qorksrx-sim: out of memory while running " + file + "\n");
}

// Compares files by what they are and not by how they are spelled. The scenario is offered as the
// output page under its own path, with an extra "./", through a hard link and through a symbolic
// link, and each time it has to be refused before anything is written.
TEST(Command, TheReportNeverOverwritesItsOwnScenario) {
  const std::string text = Scenario(std::string(kSelectBoth) + "}");
  const std::string file = File("own.json", text);
  const std::string dir = ::testing::TempDir();
  std::vector<std::string> names = {file, dir + "./own.json"};
#if !defined(_WIN32)
  const std::string hard = dir + "own-hard.json", soft = dir + "own-soft.json";
  // Creating a link fails if the name already exists, so leftovers of an earlier run are removed
  // first.
  std::remove(hard.c_str());
  std::remove(soft.c_str());
  ASSERT_EQ(link(file.c_str(), hard.c_str()), 0);
  ASSERT_EQ(symlink(file.c_str(), soft.c_str()), 0);
  names.push_back(hard);
  names.push_back(soft);
#endif
  for (const std::string& page : names) {
    const Ran r = Command({"report", file, "-o", page});
    EXPECT_EQ(r.status, qorksrx::sim::kExitBadInput) << page;
    EXPECT_EQ(r.err, "qorksrx-sim:" + page + ": the report would overwrite its own scenario " +
                         file + "\n");
    // Reads the scenario back after each attempt. A refusal that came after opening the page for
    // writing would already have emptied the file, and the message alone would not show that.
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              text);
  }
#if !defined(_WIN32)
  // Read from standard input: the file behind it.
  std::istringstream in(text);
  // The text comes from the string stream, and the descriptor tells the command which file stands
  // behind standard input. The page is named through the hard link, so the two can be matched only
  // by the file's identity.
  qorksrx::sim::Console console;
  console.in = &in;
  console.inFd = open(file.c_str(), O_RDONLY);
  ASSERT_GE(console.inFd, 0);
  const Ran r = Command({"report", "-", "-o", hard}, {}, console);
  // The descriptor belongs to the test and has to stay open until the command has returned.
  close(console.inFd);
  EXPECT_EQ(r.status, qorksrx::sim::kExitBadInput);
  EXPECT_THAT(r.err, HasSubstr("the report would overwrite its own scenario <stdin>\n"));
#endif
  // Another file is written.
  EXPECT_EQ(Command({"report", file, "-o", dir + "own.html"}).status, qorksrx::sim::kExitOk);
}

// Gathers conventions shared with other command-line tools: "-" for standard output, "--" to end
// the options, and an option that accepts no arguments.
TEST(Command, OptionsOfACommandLineTool) {
  const std::string file = File("dash.json", Scenario(std::string(kSelectBoth) + "}"));
  // -o - writes the page to standard output, and no file named "-".
  const Ran page = Command({"report", file, "-o", "-"});
  ASSERT_EQ(page.status, qorksrx::sim::kExitOk) << page.err;
  EXPECT_THAT(page.out, ::testing::StartsWith("<!DOCTYPE html>"));
  // The notice that names the written file is left out here, because it would end up inside the
  // page.
  EXPECT_THAT(page.out, Not(HasSubstr("written to")));
  EXPECT_THAT(page.err, IsEmpty());
  // The name is relative, so this looks into the working directory of the test, where a file
  // called "-" would have been created.
  std::ifstream dash("-");
  EXPECT_FALSE(dash.good());
  // -- ends the options.
  const Ran ended = Command({"run", "--", "--trace"});
  EXPECT_EQ(ended.status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(ended.err, "qorksrx-sim:--trace: No such file or directory\n");
  EXPECT_EQ(Command({"run", "--json", "--", file}).status, qorksrx::sim::kExitOk);
  // --version takes nothing.
  const Ran version = Command({"--version", "extra"});
  EXPECT_EQ(version.status, qorksrx::sim::kExitBadInput);
  EXPECT_THAT(version.err, ::testing::StartsWith("qorksrx-sim: --version takes no arguments\n"));
  EXPECT_THAT(version.out, IsEmpty());
#if !defined(_WIN32)
  // The program has to be started inside the directory: with the directory in front, the name
  // would no longer begin with a dash and would prove nothing. The leading "--" keeps it from
  // being read as an option.
  File("-x.json", Scenario(std::string(kSelectBoth) + ", \"expect\": {\"result\": \"S_OK\"}}"));
  const Exited named = Program("test -- -x.json", "", "cd '" + ::testing::TempDir() + "' && ");
  EXPECT_EQ(named.status, qorksrx::sim::kExitOk) << named.err;
  EXPECT_EQ(named.out, "PASS -x.json: 1 step(s), 1 checked\n");
#endif
}

// Covers a value written together with its option, the refusal of a value by an option that is a
// plain flag, and files given on both sides of "--".
TEST(Command, ValuesJoinedToTheirOptionsAndFilesOnBothSidesOfTheEndOfOptions) {
  const std::string file = File(
      "joined.json", Scenario(std::string(kSelectBoth) + ", \"expect\": {\"result\": \"S_OK\"}}"));
  // A value joined to its option: a long one with "=", a short one without
  // a space.
  for (const std::string option : {"--output=", "-o"}) {
    // The page is removed before each round so that the second spelling cannot profit from the
    // file written by the first.
    const std::string page = ::testing::TempDir() + "joined.html";
    std::remove(page.c_str());
    const Ran r = Command({"report", file, option + page});
    EXPECT_EQ(r.status, qorksrx::sim::kExitOk) << option << ": " << r.err;
    EXPECT_THAT(r.out, HasSubstr("written to " + page)) << option;
  }
  // A limit of 16 bytes is no whole number of K, so the message gives it in bytes alone.
  const Ran limited = Command({"test", "--max-input-size=16", file});
  EXPECT_EQ(limited.status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(limited.err, "qorksrx-sim:" + file +
                             ": larger than the input limit of 16 bytes (--max-input-size "
                             "raises it)\n");
  // A flag takes none.
  const Ran flag = Command({"run", "--json=1", file});
  EXPECT_EQ(flag.status, qorksrx::sim::kExitBadInput);
  EXPECT_THAT(flag.err,
              ::testing::StartsWith(
                  "qorksrx-sim: unknown option \"--json=1\" (did you mean \"--json\"?)\n"));
  EXPECT_THAT(flag.out, IsEmpty());
#if !defined(_WIN32)
  // The files before "--" and after it are all read.
  File("-y.json", Scenario(std::string(kSelectBoth) + ", \"expect\": {\"result\": \"S_OK\"}}"));
  // The files must come out in the order of the command line, the one before "--" first.
  const Exited both =
      Program("test joined.json -- -y.json", "", "cd '" + ::testing::TempDir() + "' && ");
  EXPECT_EQ(both.status, qorksrx::sim::kExitOk) << both.err;
  EXPECT_EQ(both.out,
            "PASS joined.json: 1 step(s), 1 checked\nPASS -y.json: 1 step(s), 1 checked\n");
#endif
}

// An option given "=" and nothing after it has no value: it takes neither
// the next word (a scenario, which --junit would overwrite) nor "=".
TEST(Command, AnOptionJoinedToAnEmptyValueNeedsOne) {
  // Both files get the same text, so one comparison can show afterwards that neither was
  // overwritten.
  const std::string text =
      Scenario(std::string(kSelectBoth) + ", \"expect\": {\"result\": \"S_OK\"}}");
  const std::string file = File("joined-empty.json", text);
  const std::string other = File("joined-empty-2.json", text);
  const std::string page = ::testing::TempDir() + "joined-empty.html";
  // In most rows the empty value is followed by a word that could be mistaken for it, such as a
  // scenario or the number 16. The option must complain about its missing value instead of taking
  // that word.
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{"report", file, "-o="}, "-o needs a file"},
      {{"report", "--output=", file}, "--output needs a file"},
      {{"report", file, "--output="}, "--output needs a file"},
      {{"test", "--junit=", file, other}, "--junit needs a file"},
      {{"test", "--max-input-size=", "16", file}, "--max-input-size needs a size"},
      {{"compare", "--baseline=", file}, "--baseline needs a library"},
  };
  // Fetched from the program instead of being written out, so the test keeps working when the
  // wording of the usage changes.
  const std::string usage = Command({"--help"}).out;
  for (const auto& c : cases) {
    // A file named "=" left by an earlier run would make the check below fail for no reason.
    std::remove("=");
    const Ran r = Command(c.args);
    EXPECT_EQ(r.status, qorksrx::sim::kExitBadInput) << c.problem;
    EXPECT_THAT(r.err, ::testing::StartsWith("qorksrx-sim: " + c.problem + "\n")) << r.err;
    // The problem is followed by the usage. Comparing its first line, with the newline, is enough
    // to show that.
    EXPECT_THAT(r.err, HasSubstr("\n" + usage.substr(0, usage.find('\n') + 1))) << r.err;
    EXPECT_THAT(r.out, IsEmpty()) << c.problem;
    std::ifstream written("=");
    EXPECT_FALSE(written.good()) << c.problem;
    // --junit writes a file, so a scenario taken as its value would be lost. Both scenarios are
    // therefore read back after each row.
    for (const std::string& f : {file, other}) {
      std::ifstream in(f, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                text)
          << c.problem;
    }
  }
  // The value of an option given alone, and a file after "--", are no
  // options.
  std::remove(page.c_str());
  // The counterpart: with its value as a separate word the same option works, and after "--" the
  // word "--output=" is nothing but the name of a file.
  const Ran valued = Command({"test", "--junit", page, "--", file});
  EXPECT_EQ(valued.status, qorksrx::sim::kExitOk) << valued.err;
  const Ran ended = Command({"run", "--", "--output="});
  EXPECT_EQ(ended.status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(ended.err, "qorksrx-sim:--output=: No such file or directory\n");
}

// help is a command and has a help text of its own, which must be the same whether it is asked for
// by flag or by name.
TEST(Command, TheHelpCommandAnswersHelpToo) {
  for (const char* flag : {"--help", "-h"}) {
    const Ran h = Command({"help", flag});
    EXPECT_EQ(h.status, qorksrx::sim::kExitOk) << flag << ": " << h.err;
    EXPECT_EQ(h.out, Command({"help", "help"}).out) << flag;
    EXPECT_THAT(h.out, ::testing::StartsWith("usage: qorksrx-sim help [COMMAND]\n")) << flag;
  }
  // A command misspelt stays an error beside --help.
  const Ran misspelt = Command({"tset", "--help"});
  EXPECT_EQ(misspelt.status, qorksrx::sim::kExitBadInput);
  EXPECT_THAT(misspelt.err, HasSubstr("unknown command \"tset\" (did you mean \"test\"?)"));
}

// Text from a scenario could otherwise control the terminal it is printed on. The escapes are
// resolved by the JSON reader, as a raw string literal keeps them as written, so the real
// characters reach the output code and must leave it in visible form.
TEST(Command, ScenarioTextReachesTheTerminalEscaped) {
  const std::string text = R"({"description": "red \u001b[31m, next line \u0085, reversed \u202e!",
    "objects": [
      {"id": "Bike", "kind": "treeNode", "nodeType": 1},
      {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
      {"id": "Frame", "kind": "component", "buildChain": ["Bike", "Frame"], "package": "P\u0007"}],
    "steps": [{"title": "tab\there", "call": "XHighlightInKSREditor", "editor": "Structure",
               "paths": [["Frame"]], "mode": 1, "expect": {"result": "E_FAIL"}}]})";
  const std::string file = File("escape.json", text);
  // The expected E_FAIL is not what the step returns, so test has a mismatch to print beside the
  // trace. Both commands therefore print text that came from the file.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"run", "--trace", file}, {"test", "--trace", file}}) {
    const Ran r = Command(args);
    const std::string all = r.out + r.err;
    // The characters are searched for as the bytes they have in UTF-8. Tab is among them: it is
    // harmless in a source file but moves the cursor like the other controls.
    for (const char* raw : {"\x1b", "\xc2\x85", "\xe2\x80\xae", "\t", "\x07"}) {
      EXPECT_EQ(all.find(raw), std::string::npos) << args[0] << ": " << all;
    }
    if (args[0] == "run") {
      EXPECT_THAT(r.out, HasSubstr("red \\x1b[31m, next line \\u0085, reversed \\u202e!"));
      EXPECT_THAT(r.out, HasSubstr("step 1 (tab\\x09here)"));
    }
  }
  // The messages of bad input too.
  const Ran bad = Command({"test", File("badfield.json", "{\"objects\": [], \"\\u001b]0;x\": 1}")});
  EXPECT_EQ(bad.status, qorksrx::sim::kExitBadInput);
  EXPECT_THAT(bad.err, HasSubstr("unknown field \"\\x1b]0;x\""));
  // JSON output is plain ASCII.
  const Ran j = Command({"run", "--json", file});
  // Stricter than the rule for the text form: besides newlines only printable ASCII may appear, so
  // everything else has to be a JSON escape.
  for (char c : j.out) EXPECT_TRUE(c == '\n' || (c >= ' ' && c < 0x7f)) << static_cast<int>(c);
}

// Every invisible character shows as its escape, in the output and in the
// messages: format characters (a byte order mark, zero-width ones, the soft
// hyphen), fillers and tags print nothing on a terminal.
TEST(Command, InvisibleCharactersReachTheTerminalEscaped) {
  // The last character of the description is written as a surrogate pair, as JSON requires beyond
  // U+FFFF. The pair db40 dc01 stands for U+E0001, and the output shows it as one character with
  // eight digits, \U000e0001, not as two halves.
  const std::string text =
      R"({"description": "bom \ufeff, zero \u200b, soft \u00ad, tag \udb40\udc01",
    "objects": [
      {"id": "Bike", "kind": "treeNode", "nodeType": 1},
      {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
      {"id": "Frame", "kind": "component", "buildChain": ["Bike", "Frame"]}],
    "steps": [{"title": "joiner\u2060filler\u3164", "call": "XHighlightInKSREditor",
               "editor": "Structure", "paths": [["Frame"]], "mode": 1,
               "expect": {"result": "S_OK", "sets": {"Structure.cso": {"received": [{"path": "Bike/Frame", "flag": 1}], "emptied": 1}}}}]})";
  // The same characters as UTF-8 bytes, in the order in which they occur in the scenario.
  // Searching for the bytes finds them even where a printed comparison would look right.
  const char* const raw[] = {"\xef\xbb\xbf",     "\xe2\x80\x8b", "\xc2\xad",
                             "\xf3\xa0\x80\x81", "\xe2\x81\xa0", "\xe3\x85\xa4"};
  const Ran r = Command({"run", File("invisible.json", text)});
  EXPECT_EQ(r.status, qorksrx::sim::kExitOk) << r.err;
  for (const char* c : raw) EXPECT_EQ(r.out.find(c), std::string::npos) << r.out;
  EXPECT_THAT(r.out, HasSubstr("bom \\ufeff, zero \\u200b, soft \\u00ad, tag \\U000e0001"));
  EXPECT_THAT(r.out, HasSubstr("joiner\\u2060filler\\u3164"));
  // A message that quotes the file's text: a field name, an id.
  const Ran field = Command({"test", File("bomfield.json", "{\"objects\": [], \"a\\ufeffb\": 1}")});
  EXPECT_EQ(field.status, qorksrx::sim::kExitBadInput);
  // The name appears twice, in the pointer and in the message, and has to be escaped in both.
  EXPECT_THAT(field.err, HasSubstr("/a\\ufeffb: unknown field \"a\\ufeffb\""));
  const Ran id = Command(
      {"test", File("zwspid.json",
                    "{\"objects\": [{\"id\": \"Frame\", \"kind\": \"component\"}], \"steps\": "
                    "[{\"call\": \"XHighlightSelection\", \"objects\": [\"Fr\\u200bame\"], "
                    "\"mode\": 1}]}")});
  EXPECT_EQ(id.status, qorksrx::sim::kExitBadInput);
  // The wrong id and the right one would look identical without the escape, so the suggestion also
  // says what the difference is and which character causes it.
  EXPECT_THAT(id.err, HasSubstr("unknown object id \"Fr\\u200bame\" (did you mean \"Frame\"? it "
                                "differs only by invisible characters: an invisible U+200B)"));
  for (const Ran* x : {&field, &id}) {
    for (const char* c : raw) EXPECT_EQ(x->err.find(c), std::string::npos) << x->err;
  }
}

// ---- a green test means something was checked

TEST(Command, TestWithoutExpectationsFailsAndUncheckedStepsAreCounted) {
  const std::string none = File(
      "none.json", Scenario(std::string(kSelectBoth) + "}, " + kSelectBoth + ", \"expect\": {}}"));
  const Ran r = Command({"test", none});
  // The verdict has a wording of its own, so a missing expectation is not confused with one that
  // was not met, although the status is the same.
  EXPECT_EQ(r.status, qorksrx::sim::kExitMismatch);
  EXPECT_EQ(r.out, "NO EXPECTATIONS " + none + ": 2 step(s), none checked\n");
  const std::string some =
      File("some.json", Scenario(std::string(kSelectBoth) +
                                 ", \"expect\": {\"result\": \"S_OK\"}}, " + kSelectBoth + "}"));
  const Ran s = Command({"test", some});
  EXPECT_EQ(s.status, qorksrx::sim::kExitOk);
  EXPECT_EQ(s.out, "PASS " + some + ": 2 step(s), 1 checked, 1 unchecked\n");
  // One empty scenario among good ones fails the whole test.
  EXPECT_EQ(Command({"test", some, none}).status, qorksrx::sim::kExitMismatch);
  // `run` checks nothing and says nothing of it.
  EXPECT_EQ(Command({"run", none}).status, qorksrx::sim::kExitOk);
}

// Decides whether an expectation counts as checked by what it can compare in the given world, not
// by whether it is written down. The same {} is a real check where something could have been
// received and no check where nothing could.
TEST(Command, AnExpectationThatComparesNothingChecksNothing) {
  // A world without sets: a component, nothing to show it in.
  const std::string bare = R"({"objects": [{"id": "Frame", "kind": "component"}], "steps": [
      {"call": "XHighlightSelection", "objects": ["Frame"], "mode": 1, "expect": )";
  // A content highlighter and an X manager, each an object editor's.
  const std::string receivers = R"({"objects": [
      {"id": "Frame", "kind": "component"},
      {"id": "Catalog", "kind": "objectEditor", "offers": ["ContentHighlight"]},
      {"id": "Sheet", "kind": "objectEditor", "offers": ["KeloXManager"]}], "steps": [
      {"call": "XHighlightSelection", "objects": ["Frame"], "mode": 1, "expect": )";
  struct Case {
    std::string text;
    int status;
    std::string summary;  // after "FILE: "
  };
  // The three mismatches of the case with an empty "sets" are the three things that the selection
  // set did: it received elements, was emptied and dispatched. The call for the RFLP editor
  // without paths touches no set, so the same empty "sets" holds there and still counts as
  // checked.
  const std::vector<Case> cases = {
      // Nothing to compare: no set, no content highlighter, no X manager.
      {bare + R"({"sets": {}}}]})", 1, "1 step(s), none checked"},
      {Scenario(std::string(kSelectBoth) + R"(, "expect": {"xManagerCalls": {}}})"), 1,
       "1 step(s), none checked"},
      {Scenario(std::string(kSelectBoth) + R"(, "expect": {"contentCalls": {}}})"), 1,
       "1 step(s), none checked"},
      {Scenario(std::string(kSelectBoth) +
                R"(, "expect": {"contentCalls": {}, "xManagerCalls": {}}})"),
       1, "1 step(s), none checked"},
      // Beside one that compares, the step is checked.
      {bare + R"({"sets": {}, "result": "S_OK"}}]})", 0, "1 step(s), 1 checked"},
      // Where there are sets, {} says that none received anything: it
      // compares, and catches a set that did.
      {Scenario(std::string(kSelectBoth) + R"(, "expect": {"sets": {}}})"), 1,
       "1 step(s), 1 checked, 3 mismatch(es)"},
      {Scenario(R"({"call": "XHighlightInRFLPEditor", "editor": "Structure", "paths": [],
                    "expect": {"sets": {}}})"),
       0, "1 step(s), 1 checked"},
      // Where an object could receive the calls, {} says none came.
      {receivers + R"({"contentCalls": {}}}]})", 0, "1 step(s), 1 checked"},
      {receivers + R"({"xManagerCalls": {}}}]})", 0, "1 step(s), 1 checked"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string file = File("compares-" + std::to_string(i) + ".json", c.text);
    const Ran r = Command({"test", file});
    EXPECT_EQ(r.status, c.status) << i << ": " << r.out << r.err;
    // The leading space and the trailing newline pin the summary to the whole rest of the line, so
    // a longer summary would not match.
    EXPECT_THAT(r.out, HasSubstr(" " + file + ": " + c.summary + "\n")) << i << ": " << r.out;
    if (c.summary.find("none checked") != std::string::npos) {
      EXPECT_EQ(r.out, "NO EXPECTATIONS " + file + ": " + c.summary + "\n") << i;
    }
  }
}

// A fault that changed no call usually means a misspelt aim, and the scenario then tests less than
// it seems to. It fails the test at the fault's place in the file, even if each expectation is
// met.
TEST(Command, AFaultThatNeverActedFailsTheTestByItsPlace) {
  // What each scenario's faults were aimed at; every expectation is met.
  const std::string met = R"(, "expect": {"result": "S_OK"}})";
  struct Case {
    std::string steps;
    std::string faults;
    std::vector<std::string> unmet;  // the pointers reported, in order
    std::string message;             // of the first
  };
  // Whether a fault acted is judged over the time it is in force: its step for a step's own fault,
  // the whole run for one of the scenario. That is why a scenario fault that first acts in the
  // second step counts as used. The last case has no expectation at all, and still must list its
  // faults in file order.
  const std::vector<Case> cases = {
      // A call index the step never reaches.
      {std::string(kSelectBoth) + R"(, "failCall": {"call": 500})" + met,
       "[]",
       {"/steps/0/failCall"},
       "failCall never acted: call 500 never came (the step made "},
      // A target that never serves the operation.
      {std::string(kSelectBoth) +
           R"(, "faults": [{"op": "GetCSO", "target": "Frame", "kind": "fail"}])" + met,
       "[]",
       {"/steps/0/faults/0"},
       "fault never acted: it changed no call (GetCSO on \"Frame\") in step 1"},
      // An interface the operation never goes through; one that acts beside
      // it is not named.
      {std::string(kSelectBoth) +
           R"(, "faults": [{"op": "GetCSO", "kind": "returnSuccess"},
                           {"op": "BuildPathElement", "kind": "fail", "through": "PathAccess"}])" +
           met,
       "[]",
       {"/steps/0/faults/1"},
       "fault never acted: it changed no call (BuildPathElement on any object, through "
       "PathAccess) in step 1"},
      // A fault of the whole scenario that never fired in the whole run, and
      // one that fires in the second step only.
      {std::string(kSelectBoth) + met + ",\n" + kSelectBoth + met,
       R"([{"op": "HighlightContent", "kind": "fail"},
           {"op": "GetCSO", "kind": "returnSuccess", "times": 1, "target": "Structure"}])",
       {"/faults/0"},
       "fault never acted: it changed no call (HighlightContent on any object) in "
       "the whole run"},
      {R"({"call": "XHighlightInRFLPEditor", "editor": "Structure", "paths": []},
          )" +
           std::string(kSelectBoth) + met,
       R"([{"op": "AddElement", "kind": "fail", "result": "S_OK"}])",
       {},
       ""},
      // Several, in file order.
      {std::string(kSelectBoth) + R"(, "failCall": {"call": 900},
          "faults": [{"op": "GetHSO", "target": "Wheel", "kind": "throw"}]})",
       R"([{"op": "GetNextPath", "kind": "fail"}])",
       {"/faults/0", "/steps/0/faults/0", "/steps/0/failCall"},
       ""},
  };
  // The position in the list becomes part of the file name, and the checks after the loop read
  // idle-3 and idle-5 again. Inserting a case before those two means changing the names there.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string file =
        File("idle-" + std::to_string(i) + ".json", Scenario(c.steps, c.faults));
    const Ran r = Command({"test", file});
    EXPECT_EQ(r.status, c.unmet.empty() ? qorksrx::sim::kExitOk : qorksrx::sim::kExitMismatch)
        << i << ": " << r.out << r.err;
    EXPECT_EQ(Unmet(file), c.unmet) << i << ": " << r.out;
    if (!c.message.empty()) {
      // The message is compared in the cases where one fault is reported, which is why the count
      // in the summary is fixed at 1.
      EXPECT_THAT(r.out, HasSubstr(": " + c.unmet[0] + ": " + c.message)) << i << ": " << r.out;
      EXPECT_THAT(r.out, HasSubstr(", 1 fault(s) that never acted\n")) << i;
    }
    // `run` says so on stderr, with the same place, and its status is that of
    // the run.
    const Ran run = Command({"run", file});
    EXPECT_EQ(run.status, qorksrx::sim::kExitOk) << i;
    for (const std::string& pointer : c.unmet) {
      EXPECT_THAT(run.err, HasSubstr(": " + pointer + ": warning: ")) << i << ": " << run.err;
    }
    if (c.unmet.empty()) {
      EXPECT_THAT(run.err, IsEmpty()) << i;
    }
  }
  // In JSON: the entry's kind, and a step of none for the scenario's own.
  const std::string file = ::testing::TempDir() + "idle-5.json";
  const auto doc = qorksrx::sim::Json::parse(Command({"test", "--json", file}).out);
  const auto& m = doc["results"][0]["mismatches"];
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0]["kind"], "fault never acted");
  EXPECT_TRUE(m[0]["step"].is_null());
  EXPECT_EQ(m[2]["step"], 1);
  EXPECT_EQ(m[2]["line"], 8);  // the failCall's line
  EXPECT_EQ(doc["results"][0]["verdict"], "FAIL");
  // `run --json` gives each fault's count.
  const auto run = qorksrx::sim::Json::parse(
      Command({"run", "--json", ::testing::TempDir() + "idle-3.json"}).out);
  // The counts cover unused and used faults alike: here the one for HighlightContent never acted,
  // and the one for GetCSO acted the single time it was allowed to.
  EXPECT_EQ(run["faults"], qorksrx::sim::Json::parse(R"([
      {"fault": "/faults/0", "step": null, "acted": 0},
      {"fault": "/faults/1", "step": null, "acted": 1}])"));
}

// Separates two lifetimes. What a step declares ends with that step, without a clearFaults in the
// next one; what the scenario declares goes on through the steps until its count is used up or a
// step clears it.
TEST(Command, AStepsFaultsActWithinThatStepOnly) {
  // Both expectation texts begin with a comma and also close the step, so they can be put directly
  // behind kSelectBoth or behind the faults of a step.
  const std::string both =
      R"(, "expect": {"result": "S_OK", "sets": {"Structure.cso": {"received": [{"path": "Bike/Frame", "flag": 0}, {"path": "Bike/Wheel", "flag": 0}], "emptied": 1, "dispatched": 1}}}})";
  // What remains when Frame's build fails: the other element is still published, and the set is
  // emptied and dispatched as usual.
  const std::string wheelOnly =
      R"(, "expect": {"result": "S_OK", "sets": {"Structure.cso": {"received": [{"path": "Bike/Wheel", "flag": 0}], "emptied": 1, "dispatched": 1}}}})";
  // Every call from the second on fails, in the first step only; a fault of
  // the step fails Frame's build, in the third step only.
  const std::string steps =
      std::string(kSelectBoth) +
      R"(, "failCall": {"call": 2, "andAfter": true}, "expect": {"result": "E_FAIL", "sets": {}}},
      )" +
      kSelectBoth + both + ",\n" + kSelectBoth +
      R"(, "faults": [{"op": "BuildPathElement", "target": "Frame", "kind": "fail"}])" + wheelOnly +
      ",\n" + kSelectBoth + both;
  const Ran r = Command({"test", File("scoped.json", Scenario(steps))});
  EXPECT_EQ(r.status, qorksrx::sim::kExitOk) << r.out << r.err;
  // A fault of the whole scenario lasts across steps, with what is left of
  // its count, until a step clears it.
  const std::string lasting =
      std::string(kSelectBoth) + wheelOnly + ",\n" + kSelectBoth + wheelOnly + ",\n" + kSelectBoth +
      both + ",\n" + kSelectBoth +
      R"(, "clearFaults": true, "faults": [{"op": "BuildPathElement", "target": "Frame", "kind": "fail", "times": 1}])" +
      wheelOnly + ",\n" + kSelectBoth + both;
  // The scenario's fault may act twice, so steps 1 and 2 lose Frame and step 3 shows both again.
  // Step 4 clears the faults and brings one of its own for a single build, and step 5 is complete
  // once more.
  const Ran l = Command(
      {"test",
       File("lasting.json",
            Scenario(lasting,
                     R"([{"op": "BuildPathElement", "target": "Frame", "kind": "fail", "times": 2},
                                 {"op": "GetCSO", "kind": "fail", "times": 1000, "target": "Wheel"}])"))});
  // Every expectation is met; the fault aimed at an object that is never
  // asked for a set is the one thing reported.
  EXPECT_EQ(l.status, qorksrx::sim::kExitMismatch) << l.out << l.err;
  // The message says until when the fault had a chance to act. Step 4 clears it, so it is not
  // measured against the whole run although many of its 1,000 times were left.
  EXPECT_THAT(l.out, HasSubstr("/faults/1: fault never acted: it changed no call (GetCSO on "
                               "\"Wheel\") before step 4 cleared the faults\n"));
  EXPECT_EQ(Unmet(::testing::TempDir() + "lasting.json"), std::vector<std::string>{"/faults/1"});
}

// Names are checked while reading, so a typing error is bad input with a place and not a fault
// that silently never acts. A close name is suggested; when nothing is close, as for "Xyzzy", the
// message ends after the name.
TEST(Command, UnknownOperationsAndIdsAreBadInputWithTheClosestName) {
  struct Case {
    std::string faults;
    std::string steps;
    std::string message;
  };
  // For "Frobnicate" the expected text stops before the suggested name, since which operation is
  // closest depends on the list of known ones. For "Xyzzy" the newline is part of the comparison,
  // to show that no suggestion follows.
  const std::vector<Case> cases = {
      {R"([{"op": "GetCso", "kind": "fail"}])", std::string(kSelectBoth) + "}",
       ":6:13: /faults/0/op: unknown platform operation \"GetCso\" (did you mean \"GetCSO\"?)"},
      {"[]", std::string(kSelectBoth) + R"(, "faults": [{"op": "Frobnicate", "kind": "throw"}]})",
       "/steps/0/faults/0/op: unknown platform operation \"Frobnicate\" (did you mean \""},
      {R"([{"op": "GetCSO", "kind": "fail", "target": "Whel"}])", std::string(kSelectBoth) + "}",
       "/faults/0/target: unknown object id \"Whel\" (did you mean \"Wheel\"?)"},
      {"[]", R"({"call": "XHighlightSelection", "objects": ["Frame", "Wheels"], "mode": 1})",
       "/steps/0/objects/1: unknown object id \"Wheels\" (did you mean \"Wheel\"?)"},
      {"[]", R"({"call": "XHighlightSelection", "objects": ["Xyzzy"], "mode": 1})",
       "/steps/0/objects/0: unknown object id \"Xyzzy\"\n"},
  };
  for (const Case& c : cases) {
    const Ran r = Command({"test", File("names.json", Scenario(c.steps, c.faults))});
    EXPECT_EQ(r.status, qorksrx::sim::kExitBadInput) << c.message;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_THAT(r.out, IsEmpty());
  }
}

// Faults name operations by a fixed list, while the journal shows what the host really serves.
// Running the examples and collecting the names from their traces makes sure that what can be seen
// in a trace can also be used as "op".
TEST(Command, EveryOperationTheHostJournalsIsOneAFaultCanName) {
  const std::vector<std::string>& known = qorsim::OperationNames();
  std::set<std::string> seen;
  for (const char* name :
       {"bike", "content-highlighting", "instances-fallback", "instances-rflp", "object-editor",
        "plain-components", "ports", "representations", "rflp-editor-entry"}) {
    const Ran r = Command(
        {"run", "--json", "--trace", std::string(QORKSRX_EXAMPLES_DIR) + "/" + name + ".json"});
    ASSERT_EQ(r.status, qorksrx::sim::kExitOk) << name;
    const auto doc = qorksrx::sim::Json::parse(r.out);
    for (const auto& step : doc["steps"]) {
      if (!step.contains("trace")) continue;
      for (const auto& call : step["trace"]) {
        const std::string text = call["call"];
        // Cuts the operation out of the journal's text. Structure.cso.DispatchChange() first loses
        // everything from the parenthesis on and then everything up to the last dot, leaving
        // DispatchChange. The order matters, because arguments may contain dots too.
        const std::string op = text.substr(0, text.find('('));
        seen.insert(op.substr(op.rfind('.') + 1));
      }
    }
  }
  // Without a lower bound the loop below would also succeed on an empty set, for instance if the
  // traces were missing.
  EXPECT_GT(seen.size(), 25u);
  for (const std::string& op : seen) {
    EXPECT_NE(std::find(known.begin(), known.end(), op), known.end()) << op;
  }
}

// Three kinds of fault in one scenario, each marked in the trace at the call it changed, with its
// pointer and kind. Calls that no fault touched, such as the build of Wheel, carry no mark.
TEST(Command, TraceShowsEachCallsResultAndTheFaultThatChangedIt) {
  const std::string steps =
      std::string(kSelectBoth) +
      R"(, "faults": [{"op": "BuildPathElement", "target": "Frame", "kind": "fail", "result": "0x8004ABCD"}]},
      )" +
      kSelectBoth + R"(, "failCall": {"call": 3, "kind": "throw"}})";
  const std::string file = File(
      "traced.json", Scenario(steps, R"([{"op": "GetCSO", "kind": "returnSuccess", "times": 1}])"));
  const Ran r = Command({"run", "--trace", file});
  ASSERT_EQ(r.status, qorksrx::sim::kExitOk) << r.err;
  // The fault's kind is returnSuccess, and what the caller gets is S_FALSE: a success code, but
  // not S_OK. It is limited to one time, so it is used up in the first step.
  EXPECT_THAT(r.out, HasSubstr("    Structure.GetCSO() -> S_FALSE (0x00000001)  <- fault /faults/0 "
                               "(returnSuccess)\n"));
  EXPECT_THAT(r.out, HasSubstr("    Frame.BuildPathElement(parent=<null>) -> 0x8004ABCD  <- fault "
                               "/steps/0/faults/0 (fail)\n"));
  EXPECT_THAT(r.out, HasSubstr("    Wheel.BuildPathElement(parent=<null>) -> S_OK\n"));
  // The calls are counted anew in each step, and the third one is the emptying of the selection
  // set. A call that raised has no result, so "raised" stands in its place.
  EXPECT_THAT(r.out, HasSubstr("    Structure.cso.Empty(notify=1) -> raised  <- fault "
                               "/steps/1/failCall (throw)\n"));
  // The same in JSON, and in `test` beside a mismatch.
  const auto doc = qorksrx::sim::Json::parse(Command({"run", "--json", "--trace", file}).out);
  // The marked call is searched for, and the flag makes sure that it was there. Without it the
  // checks inside the loop might never run.
  bool found = false;
  for (const auto& call : doc["steps"][0]["trace"]) {
    if (call.contains("faulted") && call["faulted"]["fault"] == "/steps/0/faults/0") {
      EXPECT_EQ(call["faulted"]["result"], "0x8004ABCD");
      EXPECT_EQ(call["faulted"]["kind"], "fail");
      found = true;
    }
  }
  EXPECT_TRUE(found);
  const Ran t = Command(
      {"test", "--trace",
       File(
           "traced-test.json",
           Scenario(
               std::string(kSelectBoth) +
               R"(, "faults": [{"op": "BuildPathElement", "target": "Frame", "kind": "fail"}], "expect": {"result": "E_FAIL"}})"))});
  // The step returns S_OK in spite of the failed build, so the expected E_FAIL is a mismatch, and
  // the calls of that step are printed to explain it. The fault gives no result of its own, so the
  // failed call shows E_FAIL by default.
  EXPECT_EQ(t.status, qorksrx::sim::kExitMismatch);
  EXPECT_THAT(t.out, HasSubstr("  step 1: Frame.BuildPathElement(parent=<null>) -> E_FAIL "
                               "(0x80004005)  <- fault /steps/0/faults/0 (fail)\n"));
}

// In a long list the two complete lists say little, so the message has to name the first entry
// that differs, and the place has to lead to that entry in the file.
TEST(Command, AMismatchInALongListMarksItsFirstDifferingEntry) {
  std::string objects = R"({"id": "Bike", "kind": "treeNode", "nodeType": 1},
      {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]})";
  std::string paths, received;
  for (int i = 0; i < 40; ++i) {
    // P0 to P39 are plain components below Bike, each highlighted through a path of one element,
    // so they are published in the order of the loop.
    const std::string id = "P" + std::to_string(i);
    objects += ",\n{\"id\": \"" + id +
               "\", \"kind\": \"component\", \"buildChain\": [\"Bike\", \"" + id + "\"]}";
    paths += std::string(i ? ", " : "") + "[\"" + id + "\"]";
    // Entry 31 expects P31 twice: it and every later one differ.
    const std::string want = i == 30 ? "P31" : id;
    // The first entry has no separator in front; each later one starts with a comma and a newline,
    // which places its brace in column 1.
    received += std::string(i ? ",\n" : "") + "{\"path\": \"Bike/" + want + "\", \"flag\": 1}";
  }
  const std::string text = "{\"objects\": [" + objects +
                           "],\n\"steps\": [{\"call\": \"XHighlightInKSREditor\", \"editor\": "
                           "\"Structure\", \"paths\": [" +
                           paths +
                           "], \"mode\": 1, \"expect\": {\"sets\": {\"Structure.cso\": "
                           "{\"emptied\": 1, \"received\": [\n" +
                           received + "]}}}}]}";
  const std::string file = File("long.json", text);
  const Ran r = Command({"test", file});
  EXPECT_EQ(r.status, qorksrx::sim::kExitMismatch);
  // The place is that of entry 31 in the file.
  EXPECT_THAT(r.out, HasSubstr(file + ":74:1: /steps/0/expect/sets/Structure.cso/received/30: "));
  // The pointer counts from 0 and the text from 1, so received/30 and "entry 31" mean the same
  // entry. P30 arrived where P31 was expected.
  EXPECT_THAT(r.out, HasSubstr("; first difference at entry 31 of 40 expected, 40 got: expected "
                               "Bike/P31 (flag 1), got Bike/P30 (flag 1)\n"));
}

// ---- results that explain themselves

TEST(Command, TheDefaultExampleShowsASuccessfulStepBesideTheInstanceSteps) {
  // An error returned by a step does not rule out published elements: the second line reports
  // E_FAIL together with eight of them, and the run as a whole still ends with kExitOk.
  const Ran r = Command({"run", std::string(QORKSRX_EXAMPLES_DIR) + "/bike.json"});
  ASSERT_EQ(r.status, qorksrx::sim::kExitOk);
  EXPECT_THAT(r.out, HasSubstr("  result: S_OK, 2 elements published\n"));
  EXPECT_THAT(r.out, HasSubstr("  result: E_FAIL (0x80004005), 8 elements published\n"));
}

// ---- the habits of a command-line tool

TEST(Command, VersionAndHelpForEachCommand) {
  const Ran v = Command({"--version"});
  EXPECT_EQ(v.status, qorksrx::sim::kExitOk);
  EXPECT_THAT(v.out, ::testing::MatchesRegex("qorksrx-sim [0-9]+\\.[0-9]+\\.[0-9]+\n"));
  for (const char* command : {"run", "test", "help"}) {
    const Ran h = Command({"help", command});
    EXPECT_EQ(h.status, qorksrx::sim::kExitOk) << command;
    EXPECT_THAT(h.out, HasSubstr(std::string("usage: qorksrx-sim ") + command)) << command;
    EXPECT_THAT(h.err, IsEmpty());
    // The flag after a command and help before it must print the same text. The command help is
    // left out here, as another test covers it.
    if (std::string(command) != "help") {
      const Ran o = Command({command, "--help"});
      EXPECT_EQ(o.status, qorksrx::sim::kExitOk);
      EXPECT_EQ(o.out, h.out);
    }
  }
  EXPECT_EQ(Command({"help"}).out, Command({"--help"}).out);
  const Ran bad = Command({"help", "walk"});
  EXPECT_EQ(bad.status, qorksrx::sim::kExitBadInput);
  EXPECT_THAT(Command({"tset", "x.json"}).err, HasSubstr("(did you mean \"test\"?)"));
  EXPECT_THAT(Command({"run", "--tarce", "x.json"}).err, HasSubstr("(did you mean \"--trace\"?)"));
}

// Standard input is shown as <stdin> in verdicts and in messages. The same console is used again
// with another stream, as it only holds a pointer.
TEST(Command, ADashReadsTheScenarioFromStandardInput) {
  std::istringstream in(
      Scenario(std::string(kSelectBoth) + ", \"expect\": {\"result\": \"S_OK\"}}"));
  qorksrx::sim::Console console;
  console.in = &in;
  const Ran r = Command({"test", "-"}, {}, console);
  EXPECT_EQ(r.status, qorksrx::sim::kExitOk) << r.err;
  EXPECT_EQ(r.out, "PASS <stdin>: 1 step(s), 1 checked\n");
  std::istringstream bad("{\"objects\": 1}");
  console.in = &bad;
  const Ran b = Command({"run", "-"}, {}, console);
  EXPECT_EQ(b.status, qorksrx::sim::kExitBadInput);
  // The place of a wrong field is that of its key, here column 2 right after the brace, and not
  // that of the value 1.
  EXPECT_EQ(b.err, "qorksrx-sim:<stdin>:1:2: /objects: expected an array, got an integer\n");
  // Standard input can be read once only, so naming it twice is refused.
  EXPECT_EQ(Command({"test", "-", "-"}, {}, console).status, qorksrx::sim::kExitBadInput);
}

// A file that passes with an unchecked step and one that fails are tested together, in the order
// given. The status is repeated inside the document, so it can be used without the exit status.
TEST(Command, TestJsonGivesTheResultsMachineReadably) {
  const std::string good =
      File("tj-good.json", Scenario(std::string(kSelectBoth) +
                                    ", \"expect\": {\"result\": \"S_OK\"}}, " + kSelectBoth + "}"));
  const std::string bad = File("tj-bad.json", Scenario(std::string(kSelectBoth) +
                                                       ", \"expect\": {\"result\": \"E_FAIL\"}}"));
  const Ran r = Command({"test", "--json", good, bad});
  EXPECT_EQ(r.status, qorksrx::sim::kExitMismatch);
  const auto doc = qorksrx::sim::Json::parse(r.out);
  EXPECT_EQ(doc["status"], 1);
  ASSERT_EQ(doc["results"].size(), 2u);
  EXPECT_EQ(doc["results"][0]["verdict"], "PASS");
  EXPECT_EQ(doc["results"][0]["checked"], 1);
  EXPECT_EQ(doc["results"][0]["unchecked"], 1);
  const auto& m = doc["results"][1]["mismatches"][0];
  EXPECT_EQ(doc["results"][1]["verdict"], "FAIL");
  // Steps are numbered from 1 as in the text output, while the pointer counts from 0. The line is
  // 8 because the expectation was appended to the second line of kSelectBoth.
  EXPECT_EQ(m["step"], 1);
  EXPECT_EQ(m["pointer"], "/steps/0/expect/result");
  EXPECT_EQ(m["line"], 8);
  EXPECT_EQ(m["message"], "result: expected E_FAIL (0x80004005), got S_OK");
}

// Progress is meant for someone watching, so it is off by default, goes to the error stream and
// must leave the real output unchanged to the byte.
TEST(Command, ProgressGoesToStderrOnlyWhenAsked) {
  const std::string file =
      File("progress.json", Scenario(std::string(kSelectBoth) + "}, " + kSelectBoth +
                                     ", \"expect\": {\"result\": \"S_OK\"}}"));
  const Ran quiet = Command({"test", file});
  EXPECT_THAT(quiet.err, IsEmpty());
  qorksrx::sim::Console console;
  console.progress = true;
  const Ran shown = Command({"test", file}, {}, console);
  EXPECT_EQ(shown.status, qorksrx::sim::kExitOk);
  EXPECT_EQ(shown.out, quiet.out);
  EXPECT_THAT(shown.err, HasSubstr("reading " + file));
  // The four objects are those of kWorld, and the steps are counted from 1.
  EXPECT_THAT(shown.err, HasSubstr(": building the world (4 objects)"));
  EXPECT_THAT(shown.err, HasSubstr(": step 2 of 2"));
  // The line is cleared at the end.
  EXPECT_THAT(shown.err, ::testing::EndsWith("\r\x1b[K"));
#if !defined(_WIN32)
  // The program asks only when stderr is a terminal.
  EXPECT_THAT(Program("test '" + file + "'").err, IsEmpty());
#endif
}

#if !defined(_WIN32)
// Starts the program from an install tree instead of the build tree, so it would notice a program
// that is not installed or cannot start from there. The build directory has to be built already,
// as nothing is compiled here.
TEST(Command, InstalledWithThePackageAndRunnableFromThere) {
  // The build tree installed into a fresh prefix, as `cmake --install` does.
  const std::string prefix =
      ::testing::TempDir() + "qorksrx-sim-install-" + std::to_string(getpid());
  // The commands are joined with &&, so a status of 0 means that both the removal and the
  // installation succeeded. A directory from an earlier process with the same id is removed first,
  // or its files could hide a missing one.
  ASSERT_EQ(std::system(("rm -rf '" + prefix + "' && '" + QORKSRX_CMAKE + "' --install '" +
                         QORKSRX_BINARY_DIR + "' --prefix '" + prefix + "' >/dev/null")
                            .c_str()),
            0);
  std::FILE* p = popen(("'" + prefix + "/bin/qorksrx-sim' --version").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
  // pclose returns 0 only if the program ended normally with status 0, so this covers a crash as
  // well as an error.
  EXPECT_EQ(pclose(p), 0);
  EXPECT_THAT(std::string(buf, n), ::testing::StartsWith("qorksrx-sim "));
  // Removes the installed tree again. The result is not looked at, as it says nothing about the
  // program.
  std::system(("rm -rf '" + prefix + "'").c_str());
}

// Runs the script from the source tree with its error output joined to the standard one, so a
// usage text printed on the wrong stream would still be seen, but a message in front of it would
// fail the comparison.
TEST(Command, ToolsTestAnswersHelp) {
  const std::string command = std::string("'") + QORKSRX_SOURCE_DIR + "/tools/test' --help 2>&1";
  std::FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[1024] = {};
  // fread waits until the buffer is full or the output ends, so a single call is enough to get the
  // beginning of the text.
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
  EXPECT_EQ(pclose(p), 0);
  EXPECT_THAT(std::string(buf, n), ::testing::StartsWith("usage: tools/test"));
}
#endif

}  // namespace
