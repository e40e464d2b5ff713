// What keeps qorksrx-sim linear on large scenarios, checked by structure,
// never by time: a step looks through the same number of things however
// many steps came before it and however large the world is, and the report
// keeps a bounded number of each step's calls while the steps run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "Runner.h"
#include "ScenarioReader.h"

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

}  // namespace scale_test
