// The command: exit statuses, what it prints, expectations compared, the
// audit after every step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "Cli.h"
#include "JsonText.h"
#include "QORPlatform.h"
#include "qorsim/World.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct Ran {
  int status;
  std::string out;
  std::string err;
};

Ran Command(const std::vector<std::string>& args,
            const qorksrx::sim::RunOptions& hooks = qorksrx::sim::RunOptions()) {
  std::ostringstream out, err;
  const int status = qorksrx::sim::Main(args, out, err, hooks);
  return Ran{status, out.str(), err.str()};
}

std::string File(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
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
  return std::string("{\"objects\": [") + kWorld + "],\n\"faults\": " + faults + ",\n\"steps\": [" +
         steps + "]}";
}

const char kSelectBoth[] =
    R"({"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["Frame"], ["Wheel"]],
        "mode": 3)";

TEST(Command, RunPrintsResultSetsAndTree) {
  const Ran r = Command({"run", File("run.json", Scenario(std::string(kSelectBoth) + "}"))});
  ASSERT_EQ(r.status, qorksrx::sim::kExitOk) << r.err;
  EXPECT_THAT(r.out,
              HasSubstr("step 1: XHighlightInKSREditor(Structure, [Frame, Wheel], mode 3 "
                        "XHighlightSelectInstances)\n  result: S_OK, 2 elements published\n"));
  EXPECT_THAT(r.out, HasSubstr("  editor Structure\n    selection set Structure.cso: emptied 1, "
                               "dispatched 1, received "
                               "2\n      Bike/Frame (flag 0)\n      Bike/Wheel (flag 0)\n"
                               "    highlight set Structure.hso: untouched\n"));
  EXPECT_THAT(r.out, HasSubstr("  tree of Structure:\n    Bike (node type 1)\n"
                               "    |-- Frame  <- selected (flag 0)\n"
                               "    `-- Wheel  <- selected (flag 0)\n"));
  EXPECT_THAT(r.out, HasSubstr("\naudit: clean\n"));
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("trace:")));
}

TEST(Command, TraceAddsTheJournal) {
  const Ran r =
      Command({"run", "--trace", File("trace.json", Scenario(std::string(kSelectBoth) + "}"))});
  ASSERT_EQ(r.status, qorksrx::sim::kExitOk) << r.err;
  EXPECT_THAT(r.out, HasSubstr("  trace:\n    Structure.QueryInterface("));
  EXPECT_THAT(r.out, HasSubstr("    Structure.cso.DispatchChange() -> S_OK\n"));
}

TEST(Command, JsonOutputIsTheExpectationFormat) {
  const std::string file = File(
      "json.json", Scenario(std::string(kSelectBoth) +
                            "}, {\"call\": \"XHighlightInRFLPEditor\", \"editor\": \"Structure\", "
                            "\"paths\": []}"));
  const Ran r = Command({"run", "--json", file});
  ASSERT_EQ(r.status, qorksrx::sim::kExitOk) << r.err;
  const auto doc = qorksrx::sim::Json::parse(r.out);
  const auto& step = doc["steps"][0];
  EXPECT_EQ(step["result"], "S_OK");
  EXPECT_EQ(step["resultValue"], "0x00000000");
  EXPECT_EQ(step["mode"], 3);
  EXPECT_EQ(step["trees"][0]["roots"][0]["children"][1]["marks"][0], "selected (flag 0)");
  EXPECT_FALSE(step.contains("contentCalls"));
  EXPECT_FALSE(step.contains("xManagerCalls"));
  EXPECT_FALSE(step.contains("trace"));
  EXPECT_EQ(doc["audit"], "clean");
  // The RFLP entry has no mode.
  EXPECT_FALSE(doc["steps"][1].contains("mode"));
  EXPECT_EQ(doc["steps"][1]["result"], "E_FAIL");
  // What a run printed, pasted as the step's expectation, passes.
  qorksrx::sim::Json expect = {{"result", step["result"]}, {"sets", step["sets"]}};
  const std::string again = File(
      "again.json", Scenario(std::string(kSelectBoth) + ", \"expect\": " + expect.dump() + "}"));
  const Ran t = Command({"test", again});
  EXPECT_EQ(t.status, qorksrx::sim::kExitOk) << t.out << t.err;
  EXPECT_THAT(t.out, HasSubstr("PASS "));
}

TEST(Command, MismatchesNameTheExpectationAndExitOne) {
  const std::string text = Scenario(std::string(kSelectBoth) + R"(,
      "expect": {"result": "E_FAIL",
                 "sets": {"Structure.cso": {"received": [{"path": "Bike/Frame", "flag": 1}],
                                            "emptied": 1, "dispatched": 1}}}})");
  const std::string file = File("mismatch.json", text);
  const Ran r = Command({"test", file});
  EXPECT_EQ(r.status, qorksrx::sim::kExitMismatch);
  EXPECT_THAT(r.out, HasSubstr(file + ":9:18: /steps/0/expect/result: result: expected E_FAIL "
                                      "(0x80004005), got S_OK\n"));
  // The place is the first differing entry's.
  EXPECT_THAT(r.out, HasSubstr(file + ":10:58: /steps/0/expect/sets/Structure.cso/received/0: set "
                                      "\"Structure.cso\" received: expected [Bike/Frame (flag 1)], "
                                      "got [Bike/Frame (flag 0), Bike/Wheel (flag 0)]; first "
                                      "difference at entry 1 of 1 expected, 2 got: expected "
                                      "Bike/Frame (flag 1), got Bike/Frame (flag 0)\n"));
  EXPECT_THAT(r.out, HasSubstr("FAIL " + file + ": 1 step(s), 1 checked, 2 mismatch(es)"));
}

TEST(Command, AnUnlistedSetMustBeUntouched) {
  const Ran r =
      Command({"test", File("unlisted.json",
                            Scenario(std::string(kSelectBoth) +
                                     ", \"expect\": {\"sets\": {\"Structure.hso\": {}}}}"))});
  EXPECT_EQ(r.status, qorksrx::sim::kExitMismatch);
  EXPECT_THAT(r.out, HasSubstr("/steps/0/expect/sets: set \"Structure.cso\" (not listed: "
                               "untouched) emptied: expected 0, got 1"));
}

TEST(Command, BadInputExitsTwoAndRunsNothing) {
  const std::string good = File("good.json", Scenario(std::string(kSelectBoth) + "}"));
  const std::string bad = File("bad.json", "{\"objects\": [], \"steps\": [1]}");
  const Ran r = Command({"test", good, bad});
  EXPECT_EQ(r.status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(r.err, "qorksrx-sim:" + bad + ":1:27: /steps/0: expected an object, got an integer\n");
  EXPECT_THAT(r.out, IsEmpty());
}

TEST(Command, UsageAndUnreadableFilesExitTwo) {
  EXPECT_EQ(Command({}).status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(Command({"walk", "x.json"}).status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(Command({"run", "a.json", "b.json"}).status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(Command({"test", "--json", "a.json"}).status, qorksrx::sim::kExitBadInput);
  const Ran r = Command({"run", ::testing::TempDir() + "no-such-file.json"});
  EXPECT_EQ(r.status, qorksrx::sim::kExitBadInput);
  EXPECT_THAT(r.err, HasSubstr("no-such-file.json: No such file or directory\n"));
  EXPECT_EQ(Command({"--help"}).status, qorksrx::sim::kExitOk);
  EXPECT_EQ(Command({"-h"}).status, qorksrx::sim::kExitOk);
}

TEST(Command, AReferenceKeptIsReportedAndExitsThree) {
  qorksrx::sim::RunOptions hooks;
  // A reference taken behind the module's back stands for one it kept.
  hooks.afterBuild = [](qorsim::World& world) {
    void* kept = nullptr;
    world.Find("Frame")->Identity()->QueryInterface(IID_QORIBuildPath, &kept);
  };
  const std::string file = File(
      "audit.json", Scenario(std::string(kSelectBoth) + "}, " + std::string(kSelectBoth) + "}"));
  const Ran r = Command({"test", file}, hooks);
  EXPECT_EQ(r.status, qorksrx::sim::kExitAudit);
  EXPECT_THAT(r.out, HasSubstr(file + ":7:11: /steps/0: audit: 'Frame' kept 1 reference(s) "
                                      "through QORIBuildPath\n"));
  EXPECT_THAT(r.out, HasSubstr("FAIL " + file + ": 2 step(s), none checked, audit problems\n"));
  // Reported once, after the step that first showed it.
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("/steps/1: audit")));
  const Ran run = Command({"run", file}, hooks);
  EXPECT_EQ(run.status, qorksrx::sim::kExitAudit);
  EXPECT_THAT(run.out, HasSubstr("audit: PROBLEMS"));
}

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

TEST(Command, AFaultThroughOneInterfaceAndAFailedCallOfAnyKind) {
  const std::string steps = std::string(kSelectBoth) + R"(,
        "faults": [{"op": "BuildPathElement", "target": "Frame", "kind": "fail", "through": "PathAccess"}],
        "expect": {"sets": {"Structure.cso": {"received": [{"path": "Bike/Frame", "flag": 0}, {"path": "Bike/Wheel", "flag": 0}], "emptied": 1, "dispatched": 1}}}},
      )" + kSelectBoth + R"(, "clearFaults": true,
        "faults": [{"op": "BuildPathElement", "target": "Frame", "kind": "fail", "through": "BuildPath"}],
        "expect": {"sets": {"Structure.cso": {"received": [{"path": "Bike/Wheel", "flag": 0}], "emptied": 1, "dispatched": 1}}}},
      )" + kSelectBoth + R"(, "clearFaults": true, "failCall": {"call": 2, "kind": "throw"},
        "expect": {"result": "exception", "sets": {}}})";
  const Ran r = Command({"test", File("through.json", Scenario(steps))});
  EXPECT_EQ(r.status, qorksrx::sim::kExitOk) << r.out << r.err;
}

TEST(Command, TheHostsPerItemCheckOnEveryExample) {
  for (const char* name : {"bike", "object-editor", "ports", "representations"}) {
    const Ran r =
        Command({"test", "--item-check", std::string(QORKSRX_EXAMPLES_DIR) + "/" + name + ".json"});
    EXPECT_EQ(r.status, qorksrx::sim::kExitOk) << name << ": " << r.out << r.err;
  }
}

TEST(Command, TreePicturesGrowTheDeclaredTreeAndThePublishedPaths) {
  // A chain of nodes that each list the next one twice: a tree far larger
  // than the world, which the picture cuts.
  std::string chain;
  for (int i = 0; i < 30; ++i) {
    chain += ", {\"id\": \"N" + std::to_string(i) +
             "\", \"kind\": \"treeNode\", \"nodeType\": 5, \"children\": [\"N" +
             std::to_string(i + 1) + "\", \"N" + std::to_string(i + 1) + "\"]}";
  }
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
  EXPECT_THAT(r.out, HasSubstr("  tree of Tree:\n    Root (node type 4)\n"
                               "    |-- Zero (node type 0)\n"
                               "    |   `-- Part  <- highlighted x2\n"
                               "    |-- Closed (node type 6)\n"
                               "    `-- N0 (node type 5)\n"
                               "        `-- N1 (node type 5)\n"));
  EXPECT_THAT(r.out, HasSubstr("\n    Loose  <- highlighted\n"));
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
  EXPECT_THAT(r.out, HasSubstr("  editor Pair\n    selection set Shared: emptied 1, dispatched 0, "
                               "received 1\n      Bike/Frame (flag 1)\n"
                               "    highlight set Pair.hso: untouched\n"
                               "  sets of no editor\n    highlight set Spare: untouched\n"
                               "    selection set Pair.cso: untouched\n"));
  EXPECT_EQ(Command({"test", file}).status, qorksrx::sim::kExitOk);
}

TEST(Command, CallsOfEditorsThatTakeThePathsThemselves) {
  const Ran content =
      Command({"run", std::string(QORKSRX_EXAMPLES_DIR) + "/content-highlighting.json"});
  EXPECT_THAT(content.out, HasSubstr("  content highlighting of Catalog:\n"
                                     "    HighlightContent([Wheel], scope 1, select false)\n"));
  const Ran x = Command({"run", std::string(QORKSRX_EXAMPLES_DIR) + "/object-editor.json"});
  EXPECT_THAT(x.out,
              HasSubstr("  X manager of Sheet:\n    HighlightPLMIDPaths([[Frame], [Wheel]])\n"));
}

TEST(Command, EveryBundledExampleIsAValidScenario) {
  for (const char* name :
       {"bike", "content-highlighting", "instances-fallback", "instances-rflp", "object-editor",
        "plain-components", "ports", "representations", "rflp-editor-entry"}) {
    const std::string file = std::string(QORKSRX_EXAMPLES_DIR) + "/" + name + ".json";
    const Ran r = Command({"run", file});
    EXPECT_EQ(r.status, qorksrx::sim::kExitOk) << name << ": " << r.err;
  }
}

}  // namespace
