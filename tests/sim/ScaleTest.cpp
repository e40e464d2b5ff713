// What keeps qorksrx-sim linear on large scenarios, checked by structure,
// never by time: a step looks through the same number of things however
// many steps came before it and however large the world is, and the report
// keeps a bounded number of each step's calls while the steps run. The
// reader builds the document a part at a time, and the command keeps none of
// its text through the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "JsonText.h"
#include "Report.h"
#include "RunCommand.h"
#include "Runner.h"
#include "ScenarioReader.h"
#include "qorsim/World.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCALE_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SCALE_TEST_ASAN 1
#endif
#if defined(SCALE_TEST_ASAN)
#include <sanitizer/allocator_interface.h>
#elif defined(__GLIBC__)
#if __GLIBC_PREREQ(2, 33)
#include <malloc.h>
#define SCALE_TEST_MALLINFO2 1
#endif
#endif

namespace scale_test {

using RunOutcome = qorksrx::sim::RunOutcome;
using Scenario = qorksrx::sim::Scenario;

// `components` components under one root and a step for each of the first
// `steps`, a path to it in mode 1, expecting it alone.
std::string OnePathSteps(int components, int steps) {
  std::string objects = R"({"id": "Root", "kind": "treeNode", "nodeType": 1},
    {"id": "Structure", "kind": "editor", "rootChain": ["Root"]})";
  for (int i = 0; i < components; ++i) {
    const std::string c = "C" + std::to_string(i);
    objects +=
        ",\n{\"id\": \"" + c + R"(", "kind": "component", "buildChain": ["Root", ")" + c + "\"]}";
  }
  std::string list;
  for (int i = 0; i < steps; ++i) {
    const std::string c = "C" + std::to_string(i);
    list += std::string(i ? ",\n" : "") +
            R"({"call": "XHighlightInKSREditor", "editor": "Structure",
      "paths": [[")" +
            c + R"("]], "mode": 1, "expect": {"sets": {"Structure.cso":
      {"received": [{"path": "Root/)" +
            c + R"(", "flag": 1}], "emptied": 1}}}})";
  }
  return "{\"objects\": [" + objects + "],\n\"steps\": [" + list + "]}";
}

Scenario ReadText(const std::string& text) {
  Scenario s;
  qorksrx::sim::ReadError e;
  EXPECT_TRUE(qorksrx::sim::ReadScenario(text, s, e)) << e.pointer << ": " << e.message;
  return s;
}

RunOutcome RunClean(const Scenario& s) {
  const RunOutcome run = qorksrx::sim::RunScenario(s, qorksrx::sim::RunOptions());
  EXPECT_TRUE(run.AuditClean());
  EXPECT_THAT(qorksrx::sim::Compare(s, run), ::testing::IsEmpty());
  return run;
}

TEST(Scale, AStepLooksThroughTheSameWhateverTheWorldAndTheStepsBefore) {
  const Scenario small = ReadText(OnePathSteps(20, 20));
  const Scenario large = ReadText(OnePathSteps(600, 600));
  const RunOutcome first = RunClean(small);
  const RunOutcome second = RunClean(large);
  const std::size_t each = first.steps.front().scanned;
  EXPECT_GT(each, 0u);
  for (const auto& step : first.steps) EXPECT_EQ(step.scanned, each);
  for (const auto& step : second.steps) EXPECT_EQ(step.scanned, each);
}

// `components` components under one root, all selected by one step.
std::string Wide(int components) {
  std::string objects = R"({"id": "Root", "kind": "treeNode", "nodeType": 1},
    {"id": "Structure", "kind": "editor", "rootChain": ["Root"]})";
  std::string paths;
  for (int i = 0; i < components; ++i) {
    const std::string c = "C" + std::to_string(i);
    objects +=
        ",\n{\"id\": \"" + c + R"(", "kind": "component", "buildChain": ["Root", ")" + c + "\"]}";
    paths += std::string(i ? ", " : "") + "[\"" + c + "\"]";
  }
  return "{\"objects\": [" + objects +
         "],\n\"steps\": [{\"call\": \"XHighlightInKSREditor\", \"editor\": \"Structure\", "
         "\"paths\": [" +
         paths + "], \"mode\": 1}]}";
}

std::string Page(const qorksrx::sim::Json& data) {
  std::ostringstream page;
  qorksrx::sim::WriteReport(page, data);
  return page.str();
}

// The page of a run that kept every trace, as the tests of the page's data
// make it.
std::string WholeTracePage(const Scenario& s, const qorksrx::sim::ReportOptions& options) {
  qorksrx::sim::RunOptions o;
  o.trace = true;
  const RunOutcome run = qorksrx::sim::RunScenario(s, o);
  EXPECT_TRUE(run.AuditClean());
  return Page(
      qorksrx::sim::ReportData("f.json", s, run, qorksrx::sim::Judge(s, run).mismatches, options));
}

// A node of a large picture keeps its marks as counts, one in place, and the
// output reads them as texts: each once in the order first received, with
// how often past one.
TEST(Scale, APictureNodesMarksStayCountsAndReadAsTheirTexts) {
  using Texts = std::vector<std::string>;
  const auto texts = [](const qorksrx::sim::Marks& marks) {
    Texts out;
    for (const qorksrx::sim::PictureMark& m : marks) out.push_back(qorksrx::sim::MarkText(m));
    return out;
  };
  qorksrx::sim::Marks marks;
  EXPECT_TRUE(marks.empty());
  EXPECT_EQ(texts(marks), Texts());
  marks.Add(1);
  EXPECT_EQ(texts(marks), Texts({"selected (flag 1)"}));
  marks.Add(-1);
  marks.Add(1);
  marks.Add(-5);  // any AddToHighlight flag is a highlight
  marks.Add(0);
  const Texts all = {"selected (flag 1) x2", "highlighted x2", "selected (flag 0)"};
  EXPECT_EQ(texts(marks), all);
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(qorksrx::sim::MarkText(marks[1]), "highlighted x2");
  qorksrx::sim::Marks copy(marks);
  qorksrx::sim::Marks moved(std::move(marks));
  copy.Add(0);
  EXPECT_EQ(texts(moved), all);
  EXPECT_EQ(qorksrx::sim::MarkText(copy[2]), "selected (flag 0) x2");
  qorksrx::sim::Marks one;
  one.Add(3);
  moved = one;
  EXPECT_EQ(texts(moved), Texts({"selected (flag 3)"}));
#if __SIZEOF_POINTER__ == 8
  EXPECT_LE(sizeof(qorksrx::sim::Marks), 16u);
#endif
}

// The command lets the objects' fields go once the world is built: the
// steps still do and record all they did.
TEST(Scale, TheObjectsCanGoOnceTheWorldIsBuilt) {
  std::ifstream in(std::string(QORKSRX_EXAMPLES_DIR) + "/bike.json", std::ios::binary);
  Scenario s =
      ReadText(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  const std::size_t objects = s.objects.size();
  qorksrx::sim::RunOptions o;
  o.dropObjects = &s.objects;
  std::size_t built = 0;
  o.afterBuild = [&](qorsim::World&) { built = s.objects.size(); };
  const RunOutcome run = qorksrx::sim::RunScenario(s, o);
  EXPECT_GT(objects, 10u);
  EXPECT_EQ(built, 0u);
  EXPECT_TRUE(run.AuditClean());
  EXPECT_EQ(run.steps.size(), s.steps.size());
  EXPECT_THAT(qorksrx::sim::Compare(s, run), ::testing::IsEmpty());
}

TEST(Scale, AReportHoldsTwiceItsBudgetOfCallsAtMostWhileAStepRuns) {
  const Scenario s = ReadText(Wide(300));
  qorksrx::sim::ReportOptions options;
  options.callsPerStep = 200;
  qorksrx::sim::ReportCalls calls(s, options);
  const qorsim::World* world = nullptr;
  std::size_t held = 0, journal = 0, seen = 0;
  qorksrx::sim::RunOptions o;
  o.trace = true;
  o.afterBuild = [&](qorsim::World& w) { world = &w; };
  o.onCall = [&](std::size_t step, qorksrx::sim::TraceCall&& call) {
    calls.Add(step, std::move(call));
    held = std::max(held, calls.Held());
    journal = std::max(journal, world->Journal().size());
    ++seen;
  };
  const RunOutcome run = qorksrx::sim::RunScenario(s, o);
  EXPECT_TRUE(run.AuditClean());
  EXPECT_TRUE(run.steps[0].trace.empty());
  ASSERT_GT(seen, 10 * options.callsPerStep);
  // The step's own calls (the set emptied first, and so on) are always kept.
  std::size_t own = 0;
  for (const auto& g : calls.StepCallsJson(0)) own += g["count"].get<std::size_t>();
  EXPECT_LE(held, 2 * options.callsPerStep + own);
  // The host hands each call over as it ends.
  EXPECT_LE(journal, 1u);
  calls.FinishAll();
  EXPECT_LE(calls.Held(), options.callsPerStep);
  EXPECT_EQ(calls.Calls(0), seen);
  // And the page is the one that the whole trace makes.
  std::ostringstream page;
  qorksrx::sim::WriteReport(page, "f.json", s, run, qorksrx::sim::Judge(s, run).mismatches, calls);
  EXPECT_EQ(page.str(), WholeTracePage(s, options));
}

TEST(Scale, TheReportCommandWritesThePageOfTheWholeTrace) {
  std::vector<std::string> files = {
      std::string(QORKSRX_SIM_TESTS_DIR) + "/browser/hostile.json",
      std::string(QORKSRX_SIM_TESTS_DIR) + "/browser/idle-faults.json"};
  for (const auto& e : std::filesystem::directory_iterator(QORKSRX_EXAMPLES_DIR)) {
    if (e.path().extension() == ".json") files.push_back(e.path().string());
  }
  ASSERT_GE(files.size(), 10u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string out = ::testing::TempDir() + "scale-report.html";
    const qorksrx_sim_test::Ran r = qorksrx_sim_test::Command({"report", file, "-o", out});
    ASSERT_EQ(r.status, qorksrx::sim::kExitOk) << r.err;
    std::ifstream written(out, std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(written)),
                           std::istreambuf_iterator<char>());
    const Scenario s = ReadText(text);
    qorksrx::sim::RunOptions o;
    o.trace = true;
    const RunOutcome run = qorksrx::sim::RunScenario(s, o);
    EXPECT_EQ(page,
              Page(qorksrx::sim::ReportData(file, s, run, qorksrx::sim::Judge(s, run).mismatches)));
  }
}

// `components` components under one root, all selected by one step that
// expects each of them.
std::string WideExpectingEach(int components) {
  std::string objects = R"({"id": "Root", "kind": "treeNode", "nodeType": 1},
    {"id": "Structure", "kind": "editor", "rootChain": ["Root"]})";
  std::string paths, received;
  for (int i = 0; i < components; ++i) {
    const std::string c = "C" + std::to_string(i);
    objects +=
        ",\n{\"id\": \"" + c + R"(", "kind": "component", "buildChain": ["Root", ")" + c + "\"]}";
    paths += std::string(i ? ", " : "") + "[\"" + c + "\"]";
    received += std::string(i ? ",\n" : "") + R"({"path": "Root/)" + c + R"(", "flag": 1})";
  }
  return "{\"objects\": [" + objects +
         "],\n\"steps\": [{\"call\": \"XHighlightInKSREditor\", \"editor\": \"Structure\", "
         "\"paths\": [" +
         paths +
         "], \"mode\": 1, \"expect\": {\"result\": \"S_OK\", \"sets\": {\"Structure.cso\": "
         "{\"received\": [" +
         received + "], \"emptied\": 1}}}}]}";
}

TEST(Scale, TheReaderBuildsOneObjectOrEntryAtATime) {
  const int n = 400;
  std::size_t parts = 0, largest = 0;
  qorksrx::sim::ReadExtras extras;
  extras.partBuilt = [&](std::size_t values) {
    ++parts;
    largest = std::max(largest, values);
  };
  Scenario s;
  qorksrx::sim::ReadError e;
  ASSERT_TRUE(qorksrx::sim::ReadScenario(WideExpectingEach(n), s, e, extras)) << e.message;
  ASSERT_EQ(s.objects.size(), static_cast<std::size_t>(n) + 2);
  ASSERT_EQ(s.steps.size(), 1u);
  EXPECT_EQ(s.steps[0].paths.size(), static_cast<std::size_t>(n));
  ASSERT_TRUE(s.steps[0].expect && s.steps[0].expect->sets);
  EXPECT_EQ(s.steps[0].expect->sets->at(0).received.size(), static_cast<std::size_t>(n));
  // Each object twice (its id, then its fields), each path and each
  // received entry once; no part holds more than an object's few values.
  EXPECT_GE(parts, 2 * (n + 2) + 2 * static_cast<std::size_t>(n));
  EXPECT_LE(largest, 16u);
  RunClean(s);
}

// The heap's bytes in use.
bool Allocated(std::size_t& bytes) {
#if defined(SCALE_TEST_ASAN)
  bytes = __sanitizer_get_current_allocated_bytes();
  return true;
#elif defined(SCALE_TEST_MALLINFO2)
  const struct mallinfo2 m = mallinfo2();
  bytes = m.uordblks + m.hblkhd;
  return true;
#else
  (void)bytes;
  return false;
#endif
}

// The places of the messages after the run are recorded as the file is
// read: the command holds none of its text while the steps run, and what it
// prints does not depend on the file staying as it was.
TEST(Scale, TheCommandKeepsNoTextThroughTheRun) {
  std::size_t before = 0;
  if (!Allocated(before)) GTEST_SKIP() << "no count of the heap's bytes here";
  // 3 MiB of white space in a small scenario whose expectations are not
  // met.
  const std::string pad(std::size_t{3} << 19, ' ');
  const std::string text = "{" + pad + "\n\"objects\": [" + pad +
                           R"({"id": "Root", "kind": "treeNode", "nodeType": 1},
  {"id": "Structure", "kind": "editor", "rootChain": ["Root"]},
  {"id": "C", "kind": "component", "buildChain": ["Root", "C"]}],
"steps": [{"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["C"]], "mode": 1,
  "expect": {"result": "E_FAIL", "sets": {"Structure.cso": {"received": [{"path": "Root", "flag": 1}]}}}}]})";
  const std::string file = ::testing::TempDir() + "scale-padded.json";
  std::ofstream(file, std::ios::binary) << text;
  const qorksrx::sim::Position result = qorksrx::sim::Locate(text, "/steps/0/expect/result");
  const qorksrx::sim::Position entry =
      qorksrx::sim::Locate(text, "/steps/0/expect/sets/Structure.cso/received/0");
  ASSERT_GT(result.line, 0);
  ASSERT_GT(entry.line, 0);
  Allocated(before);
  std::size_t during = 0;
  qorksrx::sim::RunOptions hooks;
  hooks.afterBuild = [&](qorsim::World&) {
    Allocated(during);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "{}";
  };
  const qorksrx_sim_test::Ran r = qorksrx_sim_test::Command({"test", file}, hooks);
  EXPECT_EQ(r.status, qorksrx::sim::kExitMismatch) << r.err;
  EXPECT_LT(during, before + (std::size_t{1} << 20));
  const auto at = [&](qorksrx::sim::Position p) {
    return file + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": ";
  };
  EXPECT_THAT(r.out, ::testing::HasSubstr(at(result) + "/steps/0/expect/result: result: expected"));
  EXPECT_THAT(r.out, ::testing::HasSubstr(at(entry) +
                                          "/steps/0/expect/sets/Structure.cso/received/0: set"));
}

}  // namespace scale_test
