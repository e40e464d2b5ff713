// Each floor makes the platform calls of its flow, in the same order and with
// the same arguments: the journals of two twin worlds, one served by the
// library and one by the floor, are equal, and so are what the sets received
// and the results. Two calls each, so that the second empties full sets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "Flows.h"

namespace qorbench {

// Test names and messages show the flow by name.
void PrintTo(const FlowSpec& spec, std::ostream* os) { *os << spec.name; }

namespace {

struct Side {
  std::vector<std::string> journal;
  std::vector<std::string> observation;
  std::vector<HRESULT> results;
  std::string check;
};

Side RunTwice(const FlowSpec& spec, bool floor) {
  std::unique_ptr<Flow> flow = spec.make(spec.testSize, Use::Observe);
  Side side;
  for (int call = 0; call < 2; ++call) {
    side.results.push_back(floor ? flow->Floor() : flow->Library());
  }
  side.journal = flow->World().JournalText();
  side.observation = flow->Observation();
  side.check = flow->Check();
  return side;
}

class FloorJournalTest : public ::testing::TestWithParam<FlowSpec> {};

TEST_P(FloorJournalTest, FloorMakesTheLibrarysPlatformCallsInOrder) {
  const Side library = RunTwice(GetParam(), false);
  const Side floor = RunTwice(GetParam(), true);
  EXPECT_EQ(library.check, "");
  EXPECT_EQ(floor.check, "");
  // A flow that makes no call, or publishes nothing, measures little.
  EXPECT_GT(library.journal.size(), 10u);
  EXPECT_GT(std::count_if(library.journal.begin(), library.journal.end(),
                          [](const std::string& call) {
                            return call.find(".AddElement(") != std::string::npos ||
                                   call.find(".AddToHighlight(") != std::string::npos;
                          }),
            0);
  EXPECT_EQ(library.results, floor.results);
  EXPECT_EQ(library.observation, floor.observation);
  ASSERT_EQ(library.journal.size(), floor.journal.size());
  for (std::size_t i = 0; i < library.journal.size(); ++i) {
    ASSERT_EQ(library.journal[i], floor.journal[i]) << "call " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFlow, FloorJournalTest, ::testing::ValuesIn(Flows()),
                         [](const ::testing::TestParamInfo<FlowSpec>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace qorbench
