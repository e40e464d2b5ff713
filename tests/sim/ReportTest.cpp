// The highlight report: what its data says about each step (trees, marks,
// paths outside the tree, input items and their calls), that no text of a
// scenario can leave the page's data block, and the command's statuses. The
// page as a browser draws it is checked by tests/sim/browser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Cli.h"
#include "JsonText.h"
#include "QORPlatform.h"
#include "Report.h"
#include "RunCommand.h"
#include "ScenarioReader.h"
#include "qorsim/World.h"

namespace {

using qorksrx::sim::Json;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Reads in binary mode so the bytes come back unchanged, which the comparisons of page text rely
// on. A file that cannot be opened gives an empty string rather than an error, so a wrong path
// shows up in the checks that follow.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns a value, so it can use EXPECT but not ASSERT, which needs a void function. A scenario
// that fails to read marks the test as failed, with the pointer and message of the error, and the
// test still goes on with whatever was filled in.
qorksrx::sim::Scenario Read(const std::string& text) {
  qorksrx::sim::Scenario s;
  qorksrx::sim::ReadError e;
  EXPECT_TRUE(qorksrx::sim::ReadScenario(text, s, e)) << e.pointer << ": " << e.message;
  return s;
}

// Keeps the scenario and the run beside the data made from them, so that a test can compare the
// page's data with its sources, such as the number of calls in a step's trace, or build the data
// again with other mismatches.
struct Reported {
  qorksrx::sim::Scenario scenario;
  qorksrx::sim::RunOutcome run;
  Json data;
};

// Takes a scenario through the whole chain: read, run, compare with its expectations, turn into
// report data. The file name is a fixed one, since the scenario may come from a string in the
// test.
Reported Report(const std::string& text,
                const qorksrx::sim::ReportOptions& options = qorksrx::sim::ReportOptions()) {
  Reported r;
  r.scenario = Read(text);
  qorksrx::sim::RunOptions run;
  // The tests compare the grouped calls with the trace of the step, so the run has to record it.
  run.trace = true;
  r.run = qorksrx::sim::RunScenario(r.scenario, run);
  r.data = qorksrx::sim::ReportData("file.json", r.scenario, r.run,
                                    qorksrx::sim::Compare(r.scenario, r.run), options);
  // Each test that uses this helper thereby also checks that its run passes the audit. A scenario
  // meant to fail the audit cannot go through here; the last test uses the command instead.
  EXPECT_TRUE(r.run.AuditClean());
  return r;
}

// Keeps the order of the groups, so ElementsAre on the result checks their sequence as well as
// their names.
std::vector<std::string> Labels(const Json& groups) {
  std::vector<std::string> out;
  for (const Json& g : groups) out.push_back(g["label"].get<std::string>());
  return out;
}

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa". The search is case-sensitive.
std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

const std::string kExamples = QORKSRX_EXAMPLES_DIR;
// The macro is wrapped in a std::string because two character pointers cannot be joined with a
// plus sign.
const std::string kHostile = std::string(QORKSRX_SIM_TESTS_DIR) + "/browser/hostile.json";
const std::string kIdleFaults = std::string(QORKSRX_SIM_TESTS_DIR) + "/browser/idle-faults.json";

TEST(Report, NoScenarioTextLeavesTheDataBlock) {
  // The names in this scenario hold script tags, comment openers and quotes, so a name copied raw
  // into the page would change the counts below.
  const Reported r = Report(Slurp(kHostile));
  std::ostringstream page;
  qorksrx::sim::WriteReport(page, r.data);
  const std::string html = page.str();
  // The page's own style and two scripts (the data, the drawing), nothing more.
  EXPECT_EQ(Occurrences(html, "<script"), 2u);
  // Closing tags are counted apart from the opening ones: a closing script tag inside the data
  // would end the block early even if no new one were opened.
  EXPECT_EQ(Occurrences(html, "</script"), 2u);
  EXPECT_EQ(Occurrences(html, "<style"), 1u);
  EXPECT_EQ(Occurrences(html, "</style"), 1u);
  // Inside a script element an HTML comment opener changes how the parser looks for the end of the
  // script, so it must not appear. One of the scenario's paths contains it.
  EXPECT_EQ(Occurrences(html, "<!--"), 0u);
  // The policy blocks everything by default and admits scripts by their hash, so an inline script
  // with other content would not run in a browser that applies it.
  EXPECT_THAT(html, HasSubstr("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                              "'none'; script-src 'sha256-"));
  // The data says everything the scenario said, through escapes only.
  const std::string embedded = qorksrx::sim::EmbeddedJson(r.data);
  // With none of these three characters in the block, no tag, comment or character reference can
  // begin there.
  EXPECT_EQ(embedded.find_first_of("<>&"), std::string::npos);
  // Parsing must give back equal data, which shows that the escaping replaces characters by JSON
  // escapes and loses nothing.
  EXPECT_EQ(Json::parse(embedded), r.data);
  // Ties the checks on the embedded text to the page: it must stand in the page exactly as it was
  // checked.
  EXPECT_NE(html.find(embedded), std::string::npos);
  EXPECT_EQ(r.data["description"], r.scenario.description);
  // The tag in the editor's name is unchanged in the data itself; the escaping happens when the
  // data is embedded.
  EXPECT_EQ(r.data["steps"][0]["editors"][0]["name"], "<svg>onload=alert(3)");
}

TEST(Report, TreeMarksAndPathsOutsideTheTree) {
  const Reported r = Report(Slurp(kHostile));
  const Json& editor = r.data["steps"][0]["editors"][0];
  const Json& tree = editor["tree"];
  EXPECT_EQ(tree["n"], Json::array({"<script>alert(1)", "\"><img", "\"quoted\"&amp;'single'<b>"}));
  // The arrays run in parallel, one entry for each node. Here node 0 has parent -1 and is the
  // root, and nodes 1 and 2 both have parent 0.
  EXPECT_EQ(tree["p"], Json::array({-1, 0, 0}));
  EXPECT_EQ(tree["t"], Json::array({1, -1, -1}));
  // Node index, the selection set's flags, the highlight set's receptions.
  EXPECT_EQ(tree["m"], Json::parse("[[1, [0], 0], [2, [0], 0]]"));
  // A path whose top is not the editor's root is listed apart, whole.
  EXPECT_EQ(editor["outside"], Json::parse(R"([["<!--/<!--x", [0], 0]])"));
  EXPECT_EQ(editor["sets"][0]["kind"], "selection");
  // Three receptions: the two marks in the tree and the one path listed outside it. The set's
  // total therefore covers both places.
  EXPECT_EQ(editor["sets"][0]["received"], 3);
  EXPECT_EQ(editor["sets"][1]["touched"], false);
  // Step 2 highlights only.
  EXPECT_EQ(r.data["steps"][1]["editors"][0]["tree"]["m"], Json::parse("[[1, [], 1]]"));
  EXPECT_EQ(r.data["steps"][1]["published"], 1);
}

TEST(Report, RepeatedReceptionsAndAnEditorWithoutATree) {
  const Reported r = Report(R"({"objects": [
      {"id": "Bike", "kind": "treeNode", "nodeType": 1},
      {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
      {"id": "Top", "kind": "object"},
      {"id": "Flat", "kind": "editor", "rootChain": ["Top"]},
      {"id": "Frame", "kind": "component", "buildChain": ["Bike", "Frame"]}],
    "steps": [
      {"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["Frame"], ["Frame"]], "mode": 3},
      {"call": "XHighlightInKSREditor", "editor": "Flat", "paths": [["Frame"]], "mode": 2}]})");
  const Json& first = r.data["steps"][0]["editors"][0];
  EXPECT_EQ(first["name"], "Structure");
  // The path was given twice, and the flag list has one entry for each reception, so the
  // repetition stays visible instead of being merged into one mark.
  EXPECT_EQ(first["tree"]["m"], Json::parse("[[1, [0, 0], 0]]"));
  // A step's list of editors holds more than the one it addresses: step 2 calls on Flat, which
  // still stands second, after Structure.
  const Json& flat = r.data["steps"][1]["editors"][1];
  EXPECT_EQ(flat["name"], "Flat");
  // Flat's root chain ends in a plain object, so there is no tree to draw. The data then has a
  // null tree and a note that gives the reason.
  EXPECT_TRUE(flat["tree"].is_null());
  EXPECT_THAT(flat["note"].get<std::string>(), HasSubstr("not a tree node"));
  // Index 1 is the highlight set, which mode 2 works on. It was emptied once even though the
  // editor has no tree, and that is still reported.
  EXPECT_EQ(flat["sets"][1]["emptied"], 1);
  EXPECT_TRUE(flat["outside"].empty());
  // Both items of step 1 lit up the same node, each published once.
  EXPECT_EQ(r.data["steps"][0]["items"][1]["outcome"],
            "published 1: Structure.cso \u2190 Bike/Frame");
}

TEST(Report, MarksReadAsTheOutputsShowThem) {
  using qorksrx::sim::PictureMark;
  // The fields of a mark in order: whether it is a highlight, the selection flag, and how often it
  // was received. The count is written only when above one, and a highlight shows no flag.
  struct Case {
    PictureMark mark;
    const char* text;
  };
  const Case cases[] = {
      {{false, 0, 1}, "selected (flag 0)"},
      {{false, 3, 2}, "selected (flag 3) x2"},
      {{true, 0, 1}, "highlighted"},
      {{true, 0, 12}, "highlighted x12"},
  };
  for (const Case& c : cases) EXPECT_EQ(qorksrx::sim::MarkText(c.mark), c.text);
  // The page counts each reception: a flag for each selection, a number of
  // highlights.
  const Reported r = Report(R"({"objects": [
      {"id": "Bike", "kind": "treeNode", "nodeType": 1},
      {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
      {"id": "Frame", "kind": "component", "buildChain": ["Bike", "Frame"]}],
    "steps": [
      {"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["Frame"], ["Frame"], ["Frame"]], "mode": 1}]})");
  // Mode 1 selects with flag 1, where mode 3 in the test above gave flag 0. Three equal paths give
  // three entries in the flag list.
  EXPECT_EQ(r.data["steps"][0]["editors"][0]["tree"]["m"], Json::parse("[[1, [1, 1, 1], 0]]"));
  // Must be an ASSERT, because the next line indexes the first child and would read past the end
  // of an empty list.
  ASSERT_EQ(r.run.steps[0].trees.at(0).roots.at(0).children.size(), 1u);
  const qorksrx::sim::Marks& marks = r.run.steps[0].trees[0].roots[0].children[0].marks;
  // The run itself holds the same three receptions as one mark with count 3; the report data
  // spreads it out into the three flags checked above.
  EXPECT_EQ(std::vector<PictureMark>(marks.begin(), marks.end()),
            std::vector<PictureMark>({{false, 1, 3}}));
}

TEST(Report, CallsGoToTheirItemByTheArgumentsValueWhateverTextItHolds) {
  // Ids that hold what the journal's text puts between arguments.
  const Reported r = Report(R"({"objects": [
      {"id": "Bike", "kind": "treeNode", "nodeType": 1},
      {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
      {"id": "id=A,category=0,create=false", "kind": "component",
       "buildChain": ["Bike", "id=A,category=0,create=false"]},
      {"id": "session=<null>,id=A", "kind": "component", "buildChain": ["Bike", "session=<null>,id=A"]},
      {"id": "A", "kind": "component", "buildChain": ["Bike", "A"]},
      {"id": "B],notify=1", "kind": "component", "buildChain": ["Bike", "B],notify=1"]}],
    "steps": [
      {"call": "XHighlightInKSREditor", "editor": "Structure", "mode": 1,
       "paths": [["id=A,category=0,create=false"], ["session=<null>,id=A"], ["A"], ["B],notify=1"]]}]})");
  // A search of the printed arguments for "id=A" would also match the calls made for the first two
  // components. Each item must get the calls made with its own id, so every outcome below has to
  // name a different component.
  const Json& items = r.data["steps"][0]["items"];
  ASSERT_EQ(items.size(), 4u);
  // In the order of the paths in the step, since item k is compared with entry k.
  const char* published[] = {"Bike/id=A,category=0,create=false", "Bike/session=<null>,id=A",
                             "Bike/A", "Bike/B],notify=1"};
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    // Exactly one group for each item: a call given to the wrong item could leave another item
    // without its group.
    EXPECT_THAT(Labels(items[k]["groups"]), ElementsAre("in editor Structure"));
    EXPECT_EQ(items[k]["outcome"],
              std::string("published 1: Structure.cso \u2190 ") + published[k]);
  }
}

TEST(Report, PickedObjectsGetTheirConversionAndTheirResolutionInEachEditor) {
  const Reported r = Report(Slurp(kExamples + "/bike.json"));
  const Json& step = r.data["steps"][0];
  ASSERT_EQ(step["items"].size(), 2u);
  const Json& frame = step["items"][0];
  EXPECT_EQ(frame["label"], "picked object 1: Frame.1");
  EXPECT_THAT(Labels(frame["groups"]), ElementsAre("conversion to identifier paths",
                                                   "in editor Structure", "in editor Systems"));
  // The count is over all editors: one path in Structure and two in Systems make three.
  EXPECT_EQ(frame["outcome"],
            "published 3: Structure.cso \u2190 BikeNode/Frame.1, Systems.cso \u2190 "
            "Root/Physical/Bike/Frame.1, Systems.cso \u2190 Root/Physical/Frame");
  // The first index picks the call within the group, the second the field of its row; field 0 is
  // the call's text.
  EXPECT_EQ(frame["groups"][0]["calls"][0][0],
            "Frame.1.QueryInterface(iid=IID_QORIPLMNavInstance)");
  const Json& wheel = step["items"][1];
  EXPECT_EQ(wheel["published"], 5);
  EXPECT_EQ(wheel["groups"][0]["calls"][0][0],
            "Wheel.2.QueryInterface(iid=IID_QORIPLMNavInstance)");
  // The layout and each window's editor belong to the step as a whole.
  EXPECT_THAT(Labels(step["stepCalls"]),
              ElementsAre("the layout's windows", "window StructureWindow: editor Structure",
                          "window SystemsWindow: editor Systems"));
  // Every call of the journal is in exactly one group.
  std::size_t grouped = 0;
  // The count of each group is summed over the step's own groups and then over those of the items.
  // A total above the length of the trace would mean a call listed twice, one below it a call left
  // out.
  for (const Json& g : step["stepCalls"]) grouped += g["count"].get<std::size_t>();
  for (const Json& item : step["items"]) {
    for (const Json& g : item["groups"]) grouped += g["count"].get<std::size_t>();
  }
  EXPECT_EQ(grouped, r.run.steps[0].trace.size());
  EXPECT_EQ(step["calls"], r.run.steps[0].trace.size());
  // The single-object member has one item.
  EXPECT_EQ(r.data["steps"][2]["items"][0]["label"], "picked object: Frame.1");
  EXPECT_THAT(Labels(r.data["steps"][2]["items"][0]["groups"]),
              ElementsAre("conversion to identifier paths", "in editor Structure"));
}

// Picked objects out of alphabetical order, a null among them: each
// converts under its own item, in input order.
TEST(Report, EachPickedObjectGetsItsOwnConversion) {
  const Reported r = Report(R"({"objects": [
      {"id": "Bike", "kind": "treeNode", "nodeType": 1},
      {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
      {"id": "Frame", "kind": "component", "buildChain": ["Bike", "Frame"]},
      {"id": "Wheel", "kind": "component", "buildChain": ["Bike", "Wheel"]}],
    "steps": [{"call": "XHighlightSelection", "objects": ["Wheel", null, "Frame"], "mode": 1}]})");
  const Json& items = r.data["steps"][0]["items"];
  // The null keeps its place as the second item, so the positions of the items match those of the
  // input.
  ASSERT_EQ(items.size(), 3u);
  // Skips index 1, the null, which is checked after the loop.
  for (std::size_t k : {0u, 2u}) {
    ASSERT_EQ(items[k]["groups"].size(), 1u) << k;  // no window, no editor
    const Json& conversion = items[k]["groups"][0];
    EXPECT_EQ(conversion["label"], "conversion to identifier paths");
    EXPECT_EQ(conversion["count"], 4);
    // Wheel was picked first although Frame comes first in the alphabet, so conversions handed out
    // in sorted order would fail here.
    EXPECT_THAT(conversion["calls"][0][0].get<std::string>(),
                ::testing::StartsWith(k == 0 ? "Wheel." : "Frame."));
  }
  // A null has nothing to convert, and it must not take over the calls of a neighbour.
  EXPECT_TRUE(items[1]["groups"].empty());
}

TEST(Report, APickedObjectKeepsItsConversionWhenItsReferenceOrItselfIsPickedAgain) {
  // An instance, its reference, the instance again: the conversion of the
  // instance asks its reference too, and neither call moves to a later pick.
  const Reported r = Report(R"({"objects": [
      {"id": "Bike", "kind": "treeNode", "nodeType": 1},
      {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
      {"id": "Wheel", "kind": "reference"},
      {"id": "Wheel.1", "kind": "instance", "reference": "Wheel", "buildChain": ["Bike", "Wheel.1"]}],
    "steps": [{"call": "XHighlightSelection", "objects": ["Wheel.1", "Wheel", "Wheel.1"], "mode": 1}]})");
  const Json& items = r.data["steps"][0]["items"];
  ASSERT_EQ(items.size(), 3u);
  // The call texts of each of the three picks, gathered so that whole conversions can be compared.
  std::vector<std::vector<std::string>> calls(3);
  for (std::size_t k = 0; k < 3; ++k) {
    ASSERT_EQ(items[k]["groups"].size(), 1u) << k;
    const Json& conversion = items[k]["groups"][0];
    EXPECT_EQ(conversion["label"], "conversion to identifier paths");
    for (const Json& c : conversion["calls"]) calls[k].push_back(c[0].get<std::string>());
  }
  // The same instance is converted twice. Equal lists show that each pick has a full conversion of
  // its own, not one pick with both and the other with none.
  EXPECT_EQ(calls[0], calls[2]);
  EXPECT_THAT(calls[0], Contains(::testing::StartsWith("Wheel.1.GetReference(")));
  // This call goes to the reference but belongs to the first pick, since the conversion of the
  // instance made it. The target of a call alone therefore does not decide its item.
  EXPECT_THAT(calls[0], Contains(::testing::StartsWith("Wheel.QueryInterface(")));
  // The opening bracket matters: the text "Wheel.QueryInterface(" cannot match a call on Wheel.1,
  // whose name goes on after the dot.
  EXPECT_THAT(calls[1][0],
              ::testing::StartsWith("Wheel.QueryInterface(iid=IID_QORIPLMNavInstance)"));
  // The reference's own conversion holds no call on the instance, neither from the pick before it
  // nor from the one after.
  EXPECT_THAT(calls[1], Not(Contains(::testing::StartsWith("Wheel.1."))));
}

TEST(Report, PathItemsFollowTheirLeafThroughEveryPass) {
  const Reported r = Report(Slurp(kExamples + "/rflp-editor-entry.json"));
  const Json& items = r.data["steps"][0]["items"];
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0]["label"], "path 1: Pump");
  // The RFLP entry looks at every path, then the driver at the loaded ones.
  EXPECT_THAT(Labels(items[0]["groups"]),
              ElementsAre("in editor Systems", "in editor Systems (pass 2)"));
  // This path has no second pass, so its calls end with the entry's look at it and nothing is
  // published.
  EXPECT_THAT(Labels(items[1]["groups"]), ElementsAre("in editor Systems"));
  EXPECT_EQ(items[1]["outcome"], "nothing published");
  // A null path keeps its number, so path 4 and path 5 are still called by their position in the
  // input.
  EXPECT_EQ(items[2]["label"], "path 3: null path");
  EXPECT_TRUE(items[2]["groups"].empty());
  // The wording differs from that of item 2: there calls were made without a result, here none was
  // made at all.
  EXPECT_EQ(items[2]["outcome"], "no platform call, nothing published");
  EXPECT_THAT(Labels(items[4]["groups"]),
              ElementsAre("in editor Systems", "in editor Systems (pass 2)"));
  EXPECT_EQ(items[4]["published"], 1);
}

TEST(Report, KeepsTheCallsOfAStepUpToItsBudget) {
  const std::string bike = Slurp(kExamples + "/bike.json");
  const Reported whole = Report(bike);
  const Json& step = whole.data["steps"][0];
  // Measures the calls of the first item and of the step itself in the full report, to set a
  // budget that covers exactly these two.
  std::size_t first = 0;
  for (const Json& g : step["items"][0]["groups"]) first += g["count"].get<std::size_t>();
  std::size_t forStep = 0;
  for (const Json& g : step["stepCalls"]) forStep += g["count"].get<std::size_t>();
  qorksrx::sim::ReportOptions options;
  // For example, with 10 calls for the step and 20 for the first item the budget is 30, and
  // nothing remains for the second item.
  options.callsPerStep = forStep + first;
  const Reported cut = Report(bike, options);
  const Json& items = cut.data["steps"][0]["items"];
  EXPECT_TRUE(items[0]["groups"][0]["calls"].is_array());
  for (const Json& g : items[1]["groups"]) {
    // A group beyond the budget has null for its calls but keeps its count, so the page can still
    // say how many there were.
    EXPECT_TRUE(g["calls"].is_null());
    EXPECT_GT(g["count"].get<std::size_t>(), 0u);
  }
  // No group disappears when its calls are dropped; the list is as long as in the full report.
  EXPECT_EQ(items[1]["groups"].size(), step["items"][1]["groups"].size());
  // The limit is part of the data, so a reader can tell what a null list of calls is due to.
  EXPECT_EQ(cut.data["callsPerStep"], forStep + first);
}

// Two components; building Wheel's path fails once, by a fault of the step.
const char kFaulted[] = R"({"objects": [
      {"id": "Bike", "kind": "treeNode", "nodeType": 1},
      {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
      {"id": "Frame", "kind": "component", "buildChain": ["Bike", "Frame"]},
      {"id": "Wheel", "kind": "component", "buildChain": ["Bike", "Wheel"]}],
    "steps": [
      {"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["Frame"], ["Wheel"]],
       "mode": 3, "faults": [{"op": "BuildPathElement", "target": "Wheel", "kind": "fail",
                              "result": "0x8004ABCD", "times": 1}]}]})";

TEST(Report, FailedAndFaultedCallsAreMarkedUnderTheirItem) {
  const Reported r = Report(kFaulted);
  const Json& items = r.data["steps"][0]["items"];
  EXPECT_EQ(items[0]["faults"], 0);
  EXPECT_EQ(items[0]["failed"], 0);
  EXPECT_EQ(items[0]["published"], 1);
  // The fault aims at Wheel alone, so Frame's item above stays without faults or failures while
  // this one carries both.
  EXPECT_EQ(items[1]["faults"], 1);
  // The one failure: the faulted call (E_NOINTERFACE answers are no failures).
  EXPECT_EQ(items[1]["failed"], 1);
  EXPECT_EQ(items[1]["outcome"], "nothing published");
  // Looks for the row whose fourth field, the note about a fault, is filled. The pointer leads
  // into r.data, which outlives the loop. Were there several such rows, the last would be kept;
  // here the fault acts once.
  const Json* faulted = nullptr;
  for (const Json& g : items[1]["groups"]) {
    for (const Json& c : g["calls"]) faulted = c[3].is_null() ? faulted : &c;
  }
  // An ASSERT, because the checks below go through the pointer.
  ASSERT_NE(faulted, nullptr);
  EXPECT_EQ((*faulted)[0], "Wheel.BuildPathElement(parent=<null>)");
  // A code without a known name is shown as the bare number, while E_NOINTERFACE further down has
  // its name in front.
  EXPECT_EQ((*faulted)[1], "0x8004ABCD");
  // The third field is the failure mark: 1 here, and 0 for the calls checked below.
  EXPECT_EQ((*faulted)[2], 1);
  // The note says which fault acted, by its pointer into the scenario, and what it did to the
  // call.
  EXPECT_EQ((*faulted)[3], "fail at /steps/0/faults/0, made it return 0x8004ABCD");
  // Calls that succeed, or answer E_NOINTERFACE, show their result unmarked.
  EXPECT_EQ(
      items[0]["groups"][0]["calls"][0],
      Json::parse(
          R"j(["QORProxySpace.GetProxySpaceByPLMID(session=<null>, id=Frame, category=0, create=false)", "S_OK", 0, null])j"));
  // The third call of Frame's item was refused an interface. That is an ordinary answer to a
  // question, so the failure mark on the next line is 0.
  EXPECT_EQ(items[0]["groups"][0]["calls"][2][1], "E_NOINTERFACE (0x80004002)");
  EXPECT_EQ(items[0]["groups"][0]["calls"][2][2], 0);
}

TEST(Report, TheBudgetKeepsTroubledItemsFirst) {
  const Reported whole = Report(kFaulted);
  const Json& step = whole.data["steps"][0];
  // Only Wheel's item is measured, the one with the faulted call.
  std::size_t wheel = 0, forStep = 0;
  for (const Json& g : step["items"][1]["groups"]) wheel += g["count"].get<std::size_t>();
  for (const Json& g : step["stepCalls"]) forStep += g["count"].get<std::size_t>();
  qorksrx::sim::ReportOptions options;
  // Enough for the step's calls and Wheel's. Frame comes first in the input, yet its calls are the
  // ones dropped, so the budget is not spent in input order here.
  options.callsPerStep = forStep + wheel;
  const Reported cut = Report(kFaulted, options);
  const Json& items = cut.data["steps"][0]["items"];
  EXPECT_TRUE(items[0]["groups"][0]["calls"].is_null());
  EXPECT_TRUE(items[1]["groups"][0]["calls"].is_array());
}

TEST(Report, MismatchesGoToTheirStep) {
  const Reported r = Report(R"({"objects": [
      {"id": "Bike", "kind": "treeNode", "nodeType": 1},
      {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
      {"id": "Frame", "kind": "component", "buildChain": ["Bike", "Frame"]}],
    "steps": [
      {"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["Frame"]], "mode": 3},
      {"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["Frame"]], "mode": 3,
       "expect": {"result": "E_FAIL"}}]})");
  // A step without an expectation has null here, which is different from an expectation that was
  // met: that one has an empty list of mismatches.
  EXPECT_TRUE(r.data["steps"][0]["expect"].is_null());
  // The step succeeds while the scenario expects E_FAIL, so the mismatch is intended. It must
  // appear in the second step and not in the first, which makes the same call.
  EXPECT_THAT(r.data["steps"][1]["expect"]["mismatches"],
              ElementsAre("result: expected E_FAIL (0x80004005), got S_OK"));
  EXPECT_EQ(r.data["steps"][1]["resultText"], "S_OK");
  EXPECT_EQ(r.data["steps"][1]["modeName"], "mode 3 XHighlightSelectInstances");
}

TEST(Report, EveryFaultThatNeverActedIsShownWhereItBelongs) {
  // Not const, because the data is built a second time below.
  Reported r = Report(Slurp(kIdleFaults));
  // With the verdict's mismatches, as the command hands them over: the idle
  // faults among them are not listed again as unmet expectations.
  r.data = qorksrx::sim::ReportData("file.json", r.scenario, r.run,
                                    qorksrx::sim::Judge(r.scenario, r.run).mismatches);
  const Json& top = r.data["idleFaults"];
  // An ASSERT, since both entries are indexed below; on failure it prints the list it found.
  ASSERT_EQ(top.size(), 2u) << top.dump();
  // A whole entry is compared once to fix its set of keys: those that do not apply to a fault are
  // present with null, not left out.
  EXPECT_EQ(top[0], Json::parse(R"({"pointer": "/faults/0", "clearedBy": null, "failCall": null,
      "stepCalls": null, "kind": "fail", "op": "HighlightContent", "target": null,
      "through": null})"));
  EXPECT_EQ(top[1]["pointer"], "/faults/1");
  EXPECT_EQ(top[1]["kind"], "throw");
  EXPECT_EQ(top[1]["target"], "Frame");
  // A step without an expectation still lists its own.
  const Json& first = r.data["steps"][0];
  EXPECT_TRUE(first["expect"].is_null());
  ASSERT_EQ(first["idleFaults"].size(), 1u);
  EXPECT_EQ(first["idleFaults"][0]["pointer"], "/steps/0/faults/0");
  EXPECT_EQ(first["idleFaults"][0]["op"], "GetCSO");
  // A step whose expectation is met: its faults, then its failCall with the
  // calls the step made.
  const Json& second = r.data["steps"][1];
  EXPECT_TRUE(second["expect"]["mismatches"].empty()) << second["expect"].dump();
  ASSERT_EQ(second["idleFaults"].size(), 2u);
  EXPECT_EQ(second["idleFaults"][0]["pointer"], "/steps/1/faults/0");
  EXPECT_EQ(second["idleFaults"][0]["through"], "PathAccess");
  EXPECT_EQ(second["idleFaults"][1]["pointer"], "/steps/1/failCall");
  // The step was to fail at its 500th call and made fewer, so the failure never came. The next
  // line checks that the entry gives the number of calls actually made.
  EXPECT_EQ(second["idleFaults"][1]["failCall"], 500);
  EXPECT_EQ(second["idleFaults"][1]["stepCalls"], r.run.steps[1].calls);
  // A failCall names a position and no operation, so the field that a fault would fill is null.
  EXPECT_TRUE(second["idleFaults"][1]["op"].is_null());

  // A fault that acted is not listed; one of the scenario that a step
  // cleared first says which step.
  const Reported cleared = Report(R"({"objects": [
      {"id": "Bike", "kind": "treeNode", "nodeType": 1},
      {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
      {"id": "Frame", "kind": "component", "buildChain": ["Bike", "Frame"]}],
    "faults": [{"op": "BuildPathElement", "target": "Frame", "kind": "fail", "times": 1},
               {"op": "GetCSO", "target": "Frame", "kind": "fail"}],
    "steps": [
      {"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["Frame"]], "mode": 3,
       "faults": [{"op": "Empty", "kind": "fail", "result": "S_OK"}]},
      {"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["Frame"]], "mode": 3,
       "clearFaults": true}]})");
  // The first fault of the scenario acted on step 1, building Frame's path, and is not listed. The
  // second never acted and is the one entry left.
  ASSERT_EQ(cleared.data["idleFaults"].size(), 1u) << cleared.data["idleFaults"].dump();
  EXPECT_EQ(cleared.data["idleFaults"][0]["pointer"], "/faults/1");
  // Steps are counted from one here: 2 is the step with clearFaults, at index 1 of the list.
  EXPECT_EQ(cleared.data["idleFaults"][0]["clearedBy"], 2);
  // The step's own fault makes Empty return S_OK. It changes no result for the worse, but it did
  // act, so it is not idle.
  EXPECT_TRUE(cleared.data["steps"][0]["idleFaults"].empty());
  EXPECT_TRUE(cleared.data["steps"][1]["idleFaults"].empty());
}

TEST(Report, ScenarioTextIsShownAsOnTheTerminal) {
  // Bidirectional controls, a NUL, a C1 control and a no-break space would
  // reorder, hide or blur the text around them: each shows as its escape.
  const Reported r = Report(R"({"description": "\u202eevil\u0000 end",
    "objects": [
      {"id": "Bike", "kind": "treeNode", "nodeType": 1},
      {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
      {"id": "Frame", "kind": "component", "buildChain": ["Bike", "Frame"]}],
    "steps": [
      {"title": "\u2067abc\u2069 \u0085x\u00a0y", "call": "XHighlightInKSREditor",
       "editor": "Structure", "paths": [["Frame"]], "mode": 3,
       "expect": {"result": "E_FAIL"}}]})");
  // In the raw string above the escapes reach the JSON reader, which turns them into the real
  // characters. Here the backslash is doubled, so the data must hold the escape as visible text.
  // The NUL shows as two hex digits, the wider characters as four.
  EXPECT_EQ(r.data["description"], "\\u202eevil\\x00 end");
  const Json& step = r.data["steps"][0];
  EXPECT_EQ(step["title"], "\\u2067abc\\u2069 \\u0085x\\u00a0y");
  // Only the odd characters are rewritten; the editor's name is still readable in the call.
  EXPECT_THAT(step["call"].get<std::string>(), HasSubstr("Structure"));
  EXPECT_EQ(step["items"][0]["label"], "path 1: Frame");
  // The page carries no such character anywhere.
  std::ostringstream page;
  qorksrx::sim::WriteReport(page, r.data);
  // These literals are not raw, so each is the character itself, encoded as the page would carry
  // it.
  for (const char* raw : {"\u202e", "\u2067", "\u2069", "\u00a0", "\u0085"}) {
    EXPECT_EQ(page.str().find(raw), std::string::npos) << raw;
  }
  // This would be the JSON escape of a real NUL. Its absence shows that the NUL had become visible
  // text before the data was written out.
  EXPECT_EQ(page.str().find("\\u0000"), std::string::npos);
}

TEST(Report, ALongPathIsShortenedInItsItemAndKeptWhole) {
  // A path of 30 components, each under the one before.
  std::string objects = R"({"id": "Bike", "kind": "treeNode", "nodeType": 1},
      {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]})";
  // Three texts grow together: the build chain as JSON, the path given to the step as JSON, and
  // the same path as the report prints it.
  std::string chain = "\"Bike\"", path, whole;
  for (int k = 0; k < 30; ++k) {
    const std::string id = "L" + std::to_string(k);
    // The chain is extended before it is used, so each component's own id closes its chain: L1
    // gets Bike, L0, L1.
    chain += ", \"" + id + "\"";
    path += (k ? ", \"" : "\"") + id + "\"";
    whole += (k ? "/" : "") + id;
    objects +=
        ", {\"id\": \"" + id + "\", \"kind\": \"component\", \"buildChain\": [" + chain + "]}";
  }
  const Reported r = Report("{\"objects\": [" + objects +
                            "], \"steps\": [{\"call\": \"XHighlightInKSREditor\", \"editor\": "
                            "\"Structure\", \"paths\": [[" +
                            path + "], [\"L3\"]], \"mode\": 3}]}");
  const Json& items = r.data["steps"][0]["items"];
  // Six names are kept at each end: of 30 names, 12 are shown and 18 are counted as more.
  EXPECT_EQ(items[0]["label"], "path 1: L0/L1/L2/L3/L4/L5/... 18 more .../L24/L25/L26/L27/L28/L29");
  // The full path stands beside the shortened label, so nothing is lost.
  EXPECT_EQ(items[0]["path"], whole);
  // The published path also has Bike in front, 31 names in all, so 19 are left out and the first
  // six end at L4 instead of L5.
  EXPECT_EQ(items[0]["outcome"],
            "published 1: Structure.cso \u2190 Bike/L0/L1/L2/L3/L4/... 19 more "
            ".../L24/L25/L26/L27/L28/L29");
  // A short path is its label alone.
  EXPECT_EQ(items[1]["label"], "path 2: L3");
  // The key is absent, not null, when the label already shows the whole path.
  EXPECT_FALSE(items[1].contains("path"));
}

TEST(Report, SaysWhenTheResultIsTheInitialValueThatTheInstanceWayLeaves) {
  // One flag for each step of the example file: true where the result is still the initial value
  // because nothing wrote it.
  struct Case {
    std::string file;
    std::vector<bool> unwritten;  // by step
  };
  for (const Case& c : {
           // Picked instances in both editors; a plain component; the RFLP entry.
           Case{"bike.json", {true, true, true, false, true}},
           // A plain component first writes the result.
           Case{"instances-fallback.json", {true, true, true, false}},
           Case{"instances-rflp.json", {true, true, true, true, true, true}},
           // Ports write it, also E_FAIL; the RFLP entry's E_FAIL when nothing is
           // loaded, or no selection set, comes before any path.
           Case{"ports.json", {false, false, false, false, false}},
           Case{"rflp-editor-entry.json", {false, false, false, false, false}},
           Case{"plain-components.json", {false, false, false, false, false, false}},
           // X managers give their own result; an object editor without a tree
           // leaves a plain component unpublished.
           Case{"object-editor.json", {false, false, false, false}},
       }) {
    const Reported r = Report(Slurp(kExamples + "/" + c.file));
    // The sizes must agree before the loop indexes both lists. A step added to an example file
    // therefore needs an entry here.
    ASSERT_EQ(r.data["steps"].size(), c.unwritten.size()) << c.file;
    for (std::size_t i = 0; i < c.unwritten.size(); ++i) {
      // The message counts steps from one, as the reports do.
      EXPECT_EQ(r.data["steps"][i]["resultUnwritten"], c.unwritten[i])
          << c.file << ", step " << i + 1;
    }
  }
  // An instance in an editor without its target set: E_FAIL before any
  // path. One whose lookup a fault changed: the page does not guess.
  const std::string world = R"({"objects": [
      {"id": "Bike", "kind": "treeNode", "nodeType": 1},
      {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
      {"id": "Bare", "kind": "editor", "rootChain": ["Bike"], "selectionSet": null},
      {"id": "Wheel", "kind": "reference"},
      {"id": "W1", "kind": "instance", "reference": "Wheel",
       "occurrences": {"Bike": ["W1@Bike"]}},
      {"id": "W1@Bike", "kind": "occurrence", "buildChain": ["W1"]}],
    "steps": [
      {"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["W1"]], "mode": 1},
      {"call": "XHighlightInKSREditor", "editor": "Bare", "paths": [["W1"]], "mode": 1},
      {"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["W1"]], "mode": 1,
       "faults": [{"op": "QueryObjectInSession", "target": "W1", "kind": "fail", "times": 1}]}]})";
  const Reported r = Report(world);
  EXPECT_EQ(r.data["steps"][0]["resultUnwritten"], true);
  // A path was published although the result was never written, so the result alone says nothing
  // about success here.
  EXPECT_EQ(r.data["steps"][0]["published"], 1);
  EXPECT_EQ(r.data["steps"][1]["resultText"], "E_FAIL (0x80004005)");
  // Bare has no selection set, and the E_FAIL for that is a written result, so the flag is false
  // although the same instance is asked for as in step 1.
  EXPECT_EQ(r.data["steps"][1]["resultUnwritten"], false);
  // The failed lookup leaves the same E_FAIL text as step 2, so the text cannot tell the cases
  // apart. For the faulted one the flag stays false.
  EXPECT_EQ(r.data["steps"][2]["resultText"], "E_FAIL (0x80004005)");
  EXPECT_EQ(r.data["steps"][2]["resultUnwritten"], false);
}

TEST(Report, ItemsAreCreditedWithWhatXManagersAndContentHighlightersReceived) {
  // The only editor of the layout is an object editor whose edited object
  // takes the paths itself.
  const Reported x = Report(R"({"objects": [
      {"id": "Sheet", "kind": "object", "offers": ["KeloXManager"]},
      {"id": "Drawing", "kind": "objectEditor", "editedObject": "Sheet"},
      {"id": "Window", "kind": "window", "editor": "Drawing"},
      {"id": "Layout", "kind": "layout", "windows": ["Window"]},
      {"id": "Frame", "kind": "component"},
      {"id": "Wheel", "kind": "component"},
      {"id": "Bell", "kind": "object"}],
    "currentEditor": "Drawing", "currentLayout": "Layout",
    "steps": [{"call": "XHighlightSelection", "objects": ["Frame", "Bell", "Wheel"], "mode": 1,
               "expect": {"xManagerCalls": {"Sheet": [{"paths": [["Frame"], ["Wheel"]]}]}}}]})");
  const Json& items = x.data["steps"][0]["items"];
  // Frame and Wheel go to the manager as paths 1 and 2 of a single call, as the expectation above
  // states, yet each item is credited with its own path.
  EXPECT_EQ(items[0]["outcome"], "handed over 1: X manager Sheet \u2190 Frame");
  // Handing over is counted apart from publishing, so this item has one of the first and none of
  // the second.
  EXPECT_EQ(items[0]["handedOver"], 1);
  EXPECT_EQ(items[0]["published"], 0);
  // Bell is a plain object and gets no path. It sits between the two components, so the second
  // path handed over belongs to the third item, not to this one.
  EXPECT_EQ(items[1]["outcome"], "nothing published");
  EXPECT_EQ(items[1]["handedOver"], 0);
  EXPECT_EQ(items[2]["outcome"], "handed over 1: X manager Sheet \u2190 Wheel");

  // A content highlighter takes the loaded leaves, each credited to its path.
  const Reported c = Report(Slurp(kExamples + "/content-highlighting.json"));
  const Json& paths = c.data["steps"][0]["items"];
  // The name after "of" is the one that took the leaf, in the same form as for the X manager
  // above.
  EXPECT_EQ(paths[0]["outcome"], "handed over 1: content highlighting of Catalog \u2190 Frame");
  EXPECT_EQ(paths[1]["outcome"], "nothing published");
  EXPECT_EQ(paths[4]["outcome"], "handed over 1: content highlighting of Catalog \u2190 Wheel");
}

// Texts of every size, a NUL and none at all among them, read back whole
// after those that came later: at a block's end, filling one exactly, and
// longer than a block, between shorter ones.
TEST(TextStore, GivesBackEachTextWhereverItsBlockEnded) {
  using qorksrx::sim::TextStore;
  // The text lengths below are computed from the block size, so they meet the ends of the blocks
  // without repeating its value.
  constexpr std::size_t kBlock = TextStore::kBlock;
  constexpr std::size_t kLength = 4;  // each text's length before it
  // The first three texts take 4, 7 and kBlock - 12 bytes with their lengths, which leaves one
  // byte free. The pair "yz" and the run of f then takes 6 and kBlock - 6, a full block. The text
  // with the NUL is built with an explicit length, as it would otherwise end at the NUL.
  const std::vector<std::string> texts = {
      "",
      std::string("a\0b", 3),
      std::string(kBlock - 3 * kLength - 3 - 1, 'x'),  // ends the first block one short
      "yz",                                            // does not fit: a new block
      std::string(kBlock - 2 * kLength - 2, 'f'),      // fills the second exactly
      std::string(3 * kBlock, 'L'),                    // a block of its own
      "after",
      std::string(kBlock - kLength, 'e'),  // a block to itself
  };
  TextStore store;
  std::vector<TextStore::Place> places;
  // All texts are added before the first is read back, so a place must stay valid while later
  // texts open new blocks.
  for (const std::string& t : texts) places.push_back(store.Add(t));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(store.Get(places[i]), texts[i]) << "text " << i;
  }
  // The first three texts share block one, "yz" and the f run block two, the L run has block
  // three, "after" block four, and the e run needs a full block and takes the fifth.
  EXPECT_EQ(store.Blocks(), 5u);
}

using qorksrx_sim_test::Command;
using qorksrx_sim_test::Ran;

TEST(ReportCommand, WritesThePageOrSaysWhyNot) {
  const std::string bike = kExamples + "/bike.json";
  const std::string page = ::testing::TempDir() + "report-command.html";
  const Ran ok = Command({"report", bike, "-o", page});
  // Stops here on failure, since the page read below would not have been written.
  ASSERT_EQ(ok.status, qorksrx::sim::kExitOk) << ok.err;
  EXPECT_THAT(ok.out, HasSubstr("written to " + page));
  // A reverse search that starts at position 0 can match nowhere else, so this asks whether the
  // page begins with the doctype.
  EXPECT_EQ(Slurp(page).rfind("<!DOCTYPE html>\n", 0), 0u);

  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Covers no output option, the option without its value, no input, two inputs, an option the
  // command does not know, and an output that is a directory and so cannot be opened as a file.
  for (const Case& c : {
           Case{{"report", bike}, "report needs -o REPORT.html"},
           Case{{"report", bike, "-o"}, "-o needs a file"},
           Case{{"report", "-o", page}, "report takes one file"},
           Case{{"report", bike, bike, "-o", page}, "report takes one file"},
           Case{{"report", "--trace", bike, "-o", page}, "unknown option \"--trace\""},
           Case{{"report", bike, "-o", ::testing::TempDir()}, "cannot write the report"},
       }) {
    const Ran r = Command(c.args);
    // All these cases share one status, so the message is what tells them apart.
    EXPECT_EQ(r.status, qorksrx::sim::kExitBadInput) << c.message;
    EXPECT_THAT(r.err, HasSubstr(c.message));
  }
}

TEST(ReportCommand, AnAuditProblemStillWritesThePage) {
  qorksrx::sim::RunOptions hooks;
  // Runs once the world is built. The successful query adds a reference to Frame that is never
  // released, which is the one kept reference the audit has to find.
  hooks.afterBuild = [](qorsim::World& world) {
    void* kept = nullptr;
    world.Find("Frame")->Identity()->QueryInterface(IID_QORIBuildPath, &kept);
  };
  const std::string page = ::testing::TempDir() + "report-audit.html";
  // Removes a page left by an earlier run, which would otherwise satisfy the checks below even if
  // this run wrote nothing.
  std::remove(page.c_str());
  // Uses the long form of the output option, where the test above uses -o.
  const Ran r = Command({"report", kExamples + "/bike.json", "--output", page}, hooks);
  // The audit has a status of its own, and the page is written all the same: it says that the
  // audit was not clean and which interface the reference was kept through.
  EXPECT_EQ(r.status, qorksrx::sim::kExitAudit);
  const std::string html = Slurp(page);
  EXPECT_THAT(html, HasSubstr("\"auditClean\":false"));
  EXPECT_THAT(html, HasSubstr("kept 1 reference(s) through QORIBuildPath"));
}

}  // namespace
