// qorksrx-sim compare: the steps of a scenario run against the linked
// library and against another build loaded from a file, and each
// difference reported with its step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Compare.h"
#include "JsonText.h"
#include "Members.h"
#include "RunCommand.h"
#include "ScenarioReader.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using qorksrx::sim::kExitAudit;
using qorksrx::sim::kExitBadInput;
using qorksrx::sim::kExitMismatch;
using qorksrx::sim::kExitOk;
using qorksrx_sim_test::Command;
using qorksrx_sim_test::Ran;

const std::string kBike = std::string(QORKSRX_EXAMPLES_DIR) + "/bike.json";

std::vector<std::string> Examples() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(QORKSRX_EXAMPLES_DIR)) {
    if (e.path().extension() == ".json") out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The planted build adds with notify=1 where mode 3 defers the notice: the
// default example's one mode 3 step differs, at its first reception and
// at the AddElement call that made it; nothing else does.
TEST(Compare, ThePlantedBuildIsReportedWithTheStepAndTheFirstDifference) {
  const Ran r = Command({"compare", "--baseline", QORKSRX_PLANTED_LIBRARY, kBike});
  EXPECT_EQ(r.status, kExitMismatch);
  EXPECT_THAT(r.err, IsEmpty());
  EXPECT_EQ(r.out, kBike +
                       ": step 2 (mode 3: the picked instance itself; the RFLP editor still "
                       "notifies each addition) differs:\n"
                       "  selection set Structure.cso of editor Structure, reception 1:\n"
                       "    linked:   BikeNode/Wheel.2 (flag 0)\n"
                       "    baseline: BikeNode/Wheel.2 (flag 1)\n"
                       "  platform call 34:\n"
                       "    linked:   Structure.cso.AddElement(element=[BikeNode/Wheel.2], "
                       "notify=0) -> S_OK\n"
                       "    baseline: Structure.cso.AddElement(element=[BikeNode/Wheel.2], "
                       "notify=1) -> S_OK\n"
                       "DIFFERENT " +
                       kBike + ": 1 of 5 step(s) differ\n");

  const Ran j = Command({"compare", "--json", "--baseline", QORKSRX_PLANTED_LIBRARY, kBike});
  EXPECT_EQ(j.status, kExitMismatch);
  const auto doc = qorksrx::sim::Json::parse(j.out);
  EXPECT_EQ(doc["status"], kExitMismatch);
  const auto& file = doc["results"][0];
  EXPECT_EQ(file["file"], kBike);
  EXPECT_EQ(file["steps"], 5);
  EXPECT_EQ(file["same"], false);
  ASSERT_EQ(file["differing"].size(), 1u);
  const auto& step = file["differing"][0];
  EXPECT_EQ(step["step"], 2);
  EXPECT_FALSE(step.contains("result"));
  EXPECT_FALSE(step.contains("reference"));
  ASSERT_EQ(step["sets"].size(), 1u);
  EXPECT_EQ(step["sets"][0]["id"], "Structure.cso");
  EXPECT_EQ(step["sets"][0]["reception"], qorksrx::sim::Json::parse(R"({"position": 1,
                "linked": {"path": "BikeNode/Wheel.2", "flag": 0},
                "baseline": {"path": "BikeNode/Wheel.2", "flag": 1}})"));
  EXPECT_EQ(step["call"]["position"], 34);
  EXPECT_EQ(step["call"]["linked"]["call"],
            "Structure.cso.AddElement(element=[BikeNode/Wheel.2], notify=0)");
  EXPECT_EQ(step["call"]["baseline"]["call"],
            "Structure.cso.AddElement(element=[BikeNode/Wheel.2], notify=1)");
  EXPECT_EQ(step["call"]["baseline"]["result"], "S_OK");
}

// A second copy of the sources built as the linked library is, and the
// linked library's own file: every bundled example agrees on every step.
TEST(Compare, BuildsFromTheSameSourcesCompareEqual) {
  const std::vector<std::string> examples = Examples();
  ASSERT_GT(examples.size(), 10u);
  for (const char* library : {QORKSRX_SAME_LIBRARY, QORKSRX_LINKED_LIBRARY}) {
    std::vector<std::string> args = {"compare", "--baseline", library};
    args.insert(args.end(), examples.begin(), examples.end());
    const Ran r = Command(args);
    EXPECT_EQ(r.status, kExitOk) << library << "\n" << r.out;
    EXPECT_THAT(r.err, IsEmpty());
    std::istringstream lines(r.out);
    std::size_t same = 0;
    for (std::string line; std::getline(lines, line);) {
      EXPECT_THAT(line, StartsWith("SAME "));
      ++same;
    }
    EXPECT_EQ(same, examples.size()) << library;
  }
}

// Bad input, each with the reason; nothing runs.
TEST(Compare, ALibraryThatIsNotABuildOfThisOneExitsTwo) {
  const std::string missing = ::testing::TempDir() + "no-such-library.so";
  const struct {
    std::string library;
    const char* reason;
  } cases[] = {
      {kBike, "cannot load it ("},  // a text file
      {missing, "cannot load it ("},
      {QORKSRX_HOST_LIBRARY,
       "not a build of QORKSRXHighlightServices (no "
       "BREVALON_OXL2_INTERNAL_QORKSRXHighlightServices)"},
      {QORKSRX_MARKER_ONLY_LIBRARY, "a build of QORKSRXHighlightServices for another ABI"},
      {QORKSRX_OTHER_HOST_LIBRARY,
       "this build does not call the simulated host that qorksrx-sim "
       "runs (QORSimHost)"},
  };
  for (const auto& c : cases) {
    const Ran r = Command({"compare", "--baseline", c.library, kBike});
    EXPECT_EQ(r.status, kExitBadInput) << c.library;
    EXPECT_THAT(r.err, StartsWith("qorksrx-sim:" + c.library + ": " + c.reason)) << r.err;
    EXPECT_THAT(r.out, IsEmpty());
  }
  EXPECT_EQ(Command({"compare", kBike}).status, kExitBadInput);
  EXPECT_THAT(Command({"compare", kBike}).err, HasSubstr("compare needs --baseline LIBRARY"));
  EXPECT_EQ(Command({"compare", kBike, "--baseline"}).status, kExitBadInput);
  EXPECT_EQ(Command({"compare", "--baseline", QORKSRX_SAME_LIBRARY}).status, kExitBadInput);
  EXPECT_THAT(Command({"compare", "--baseline", QORKSRX_SAME_LIBRARY, "--trace", kBike}).err,
              HasSubstr("unknown option \"--trace\""));
  const Ran help = Command({"help", "compare"});
  EXPECT_EQ(help.status, kExitOk);
  EXPECT_THAT(help.out, StartsWith("usage: qorksrx-sim compare --baseline LIBRARY"));
  EXPECT_THAT(Command({"--help"}).out, HasSubstr("qorksrx-sim compare --baseline LIBRARY"));
}

// Each problem with the command line named before the general usage;
// nothing runs.
TEST(Compare, TheCommandLineNamesWhatIsWrongWithIt) {
  const std::string same = QORKSRX_SAME_LIBRARY;
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{"compare", kBike}, "compare needs --baseline LIBRARY"},
      {{"compare", kBike, "--baseline"}, "--baseline needs a library"},
      {{"compare", "--baseline", "", kBike}, "--baseline needs a library"},
      {{"compare", "--baseline", same}, "compare takes files"},
      {{"compare", "--baseline", same, "-", "-"}, "standard input (-) can be read once"},
      {{"compare", "--baseline", same, "--trace", kBike}, "unknown option \"--trace\""},
      {{"compare", "--baselin", same, kBike},
       "unknown option \"--baselin\" (did you mean \"--baseline\"?)"},
      {{"compare", "--baseline", same, "--max-input-size", "x", kBike},
       "--max-input-size: \"x\" is not a size"},
  };
  const std::string usage = Command({"--help"}).out;
  for (const auto& c : cases) {
    const Ran r = Command(c.args);
    EXPECT_EQ(r.status, kExitBadInput) << c.problem;
    EXPECT_THAT(r.err, StartsWith("qorksrx-sim: " + c.problem)) << r.err;
    EXPECT_THAT(r.err, HasSubstr("\n" + usage.substr(0, usage.find('\n') + 1))) << r.err;
    EXPECT_THAT(r.out, IsEmpty());
  }
  // After -- a word that looks like an option is a file.
  const Ran dashed = Command({"compare", "--baseline", same, "--", "--json"});
  EXPECT_EQ(dashed.status, kExitBadInput);
  EXPECT_THAT(dashed.err, StartsWith("qorksrx-sim:--json: "));
}

// The help, made from the command's definition, laid out as the others'.
TEST(Compare, TheHelpAndTheGeneralUsageNameTheCommand) {
  EXPECT_EQ(Command({"help", "compare"}).out,
            "usage: qorksrx-sim compare --baseline LIBRARY [--item-check] [--json] "
            "[--max-input-size SIZE] FILE...\n"
            "Runs every step of each scenario twice, each time in a fresh world: against\n"
            "the library qorksrx-sim was built with (linked) and against the build of\n"
            "the library in LIBRARY (baseline), loaded into this process. For each step\n"
            "that differs it prints the results, the first differing reception of each\n"
            "set, the first differing platform call and the first differing reference\n"
            "taken or given back, each build's side by side, then one line per file:\n"
            "  SAME FILE: 4 step(s)      DIFFERENT FILE: 1 of 4 step(s) differ\n"
            "  --baseline LIBRARY  the other build (a .so, or a DLL for qorksrx-sim.exe)\n"
            "  --item-check        the host's per-item check, in both runs\n"
            "  --json              the same as one JSON document\n"
            "  --max-input-size SIZE  as for run\n"
            "Exit status: 0 the builds agree on every step, 1 a step differs, 2 bad\n"
            "input (LIBRARY that does not load, is no build of this library or one for\n"
            "another ABI: nothing ran) or out of memory, 3 the host's audit found a\n"
            "problem in either run.\n");
  EXPECT_EQ(Command({"compare", "--help"}).out, Command({"help", "compare"}).out);
  const std::string usage = Command({"--help"}).out;
  EXPECT_THAT(usage, HasSubstr("\n       qorksrx-sim compare --baseline LIBRARY [--item-check] "
                               "[--json] [OPTIONS] FILE...\n"));
  EXPECT_THAT(usage, HasSubstr("nothing checked or builds that differ"));
  EXPECT_THAT(Command({"help", "help"}).out, HasSubstr("(run, test, report, compare, help)"));
  // The other commands' usage keeps its required option last.
  EXPECT_THAT(usage,
              HasSubstr("qorksrx-sim report [--item-check] [OPTIONS] FILE -o REPORT.html\n"));
}

// Builds that differ otherwise, as tables of members: the library's own,
// wrapped.
const char kScenario[] = R"({"objects": [
    {"id": "Bike", "kind": "treeNode", "nodeType": 1},
    {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
    {"id": "Frame", "kind": "component", "buildChain": ["Bike", "Frame"]}],
  "steps": [
    {"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["Frame"]], "mode": 1},
    {"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["Frame"]], "mode": 2}]})";

HRESULT Linked(QORBaseUnknown* editor, const QORRawCollPV& paths, int mode) {
  return QORKSRXManagerServices::XHighlightInKSREditor(editor, paths, mode);
}
HRESULT OtherResult(QORBaseUnknown* editor, const QORRawCollPV& paths, int mode) {
  const HRESULT hr = Linked(editor, paths, mode);
  return mode == 2 ? S_FALSE : hr;
}
HRESULT OneMoreReference(QORBaseUnknown* editor, const QORRawCollPV& paths, int mode) {
  if (mode == 2) editor->AddRef();
  const HRESULT hr = Linked(editor, paths, mode);
  if (mode == 2) editor->Release();
  return hr;
}
HRESULT ReferencesAfter(QORBaseUnknown* editor, const QORRawCollPV& paths, int mode) {
  const HRESULT hr = Linked(editor, paths, mode);
  if (mode == 2) {
    editor->AddRef();
    editor->Release();
  }
  return hr;
}
HRESULT ServesNothing(QORBaseUnknown* editor, const QORRawCollPV& paths, int mode) {
  return mode == 2 ? E_FAIL : Linked(editor, paths, mode);
}
HRESULT KeepsAReference(QORBaseUnknown* editor, const QORRawCollPV& paths, int mode) {
  if (mode == 2) editor->AddRef();
  return Linked(editor, paths, mode);
}

qorksrx::sim::LibraryMembers With(decltype(qorksrx::sim::LibraryMembers::inKSREditor) f) {
  qorksrx::sim::LibraryMembers m = qorksrx::sim::LinkedMembers();
  m.inKSREditor = f;
  return m;
}

qorksrx::sim::Scenario Read(const char* text) {
  qorksrx::sim::Scenario s;
  qorksrx::sim::ReadError e;
  EXPECT_TRUE(qorksrx::sim::ReadScenario(text, s, e)) << e.message;
  return s;
}

TEST(Compare, EachKindOfDifferenceIsFoundInItsStepAlone) {
  const qorksrx::sim::Scenario scenario = Read(kScenario);
  const auto other = With(OtherResult);
  const qorksrx::sim::BuildComparison result = qorksrx::sim::CompareBuilds(scenario, other);
  ASSERT_EQ(result.differing.size(), 1u);
  const qorksrx::sim::StepDifference& r = result.differing[0];
  EXPECT_EQ(r.step, 1u);
  ASSERT_TRUE(r.result.has_value());
  EXPECT_EQ(r.result->first.result, S_OK);
  EXPECT_EQ(r.result->second.result, S_FALSE);
  EXPECT_FALSE(r.call || r.reference || r.audit || !r.sets.empty());

  // An AddRef and its Release before the call: the references differ from
  // the first, the platform calls not at all.
  const auto more = With(OneMoreReference);
  const qorksrx::sim::BuildComparison refs = qorksrx::sim::CompareBuilds(scenario, more);
  ASSERT_EQ(refs.differing.size(), 1u);
  const qorksrx::sim::StepDifference& d = refs.differing[0];
  EXPECT_EQ(d.step, 1u);
  ASSERT_TRUE(d.reference.has_value());
  EXPECT_EQ(d.reference->index, 0u);
  ASSERT_TRUE(d.reference->baseline.has_value());
  EXPECT_EQ(qorksrx::sim::CallText(*d.reference->baseline), "Structure.AddRef()");
  ASSERT_TRUE(d.reference->linked.has_value());
  EXPECT_NE(qorksrx::sim::CallText(*d.reference->linked), "Structure.AddRef()");
  EXPECT_FALSE(d.result || d.call || d.audit || !d.sets.empty());
  EXPECT_TRUE(refs.auditClean);

  // One list ends where the other goes on: the first entry past its end.
  const auto after = With(ReferencesAfter);
  const qorksrx::sim::BuildComparison longer = qorksrx::sim::CompareBuilds(scenario, after);
  ASSERT_EQ(longer.differing.size(), 1u);
  const qorksrx::sim::StepDifference& l = longer.differing[0];
  ASSERT_TRUE(l.reference.has_value());
  EXPECT_GT(l.reference->index, 0u);
  EXPECT_FALSE(l.reference->linked.has_value());
  ASSERT_TRUE(l.reference->baseline.has_value());
  EXPECT_EQ(qorksrx::sim::CallText(*l.reference->baseline), "Structure.AddRef()");
  EXPECT_FALSE(l.call.has_value());

  const auto nothing = With(ServesNothing);
  const qorksrx::sim::BuildComparison shorter = qorksrx::sim::CompareBuilds(scenario, nothing);
  ASSERT_EQ(shorter.differing.size(), 1u);
  const qorksrx::sim::StepDifference& n = shorter.differing[0];
  ASSERT_TRUE(n.call.has_value());
  EXPECT_EQ(n.call->index, 0u);
  EXPECT_FALSE(n.call->baseline.has_value());
  ASSERT_TRUE(n.call->linked.has_value());
  EXPECT_THAT(qorksrx::sim::CallText(*n.call->linked), StartsWith("Structure."));
  ASSERT_TRUE(n.reference.has_value());
  EXPECT_FALSE(n.reference->baseline.has_value());
  EXPECT_TRUE(n.reference->linked.has_value());
  ASSERT_TRUE(n.result.has_value());
  EXPECT_EQ(n.result->second.result, E_FAIL);

  // A reference kept: the audit's problem differs too, and compare exits 3.
  const auto keeps = With(KeepsAReference);
  const qorksrx::sim::BuildComparison kept = qorksrx::sim::CompareBuilds(scenario, keeps);
  ASSERT_EQ(kept.differing.size(), 1u);
  EXPECT_FALSE(kept.auditClean);
  ASSERT_TRUE(kept.differing[0].audit.has_value());
  EXPECT_FALSE(kept.differing[0].audit->linked.has_value());
  EXPECT_THAT(*kept.differing[0].audit->baseline, HasSubstr("Structure"));

  qorksrx::sim::RunOptions hooks;
  hooks.members = &keeps;  // the leaking build in the linked one's place
  const std::string file = ::testing::TempDir() + "compare-kinds.json";
  std::ofstream(file, std::ios::binary) << kScenario;
  const Ran audit = Command({"compare", "--baseline", QORKSRX_SAME_LIBRARY, file}, hooks);
  EXPECT_EQ(audit.status, kExitAudit);
  EXPECT_THAT(audit.out, HasSubstr("  audit problem 1:\n    linked:   "));
  EXPECT_THAT(audit.out, HasSubstr("    baseline: none (0 in all)\n"));
  EXPECT_THAT(audit.out, HasSubstr(": 1 of 2 step(s) differ, audit problems\n"));
}

}  // namespace
