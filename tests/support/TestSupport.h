// Shared pieces of the tests: a fixture whose world is audited after every
// test, and results that print by name.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "PrivateMembers.h"
#include "QORKSRXManagerServices.h"
#include "QORPlatform.h"
#include "qorsim/ResultNames.h"
#include "qorsim/World.h"

// A result that prints as its name.
struct Hr {
  HRESULT value;
  bool operator==(const Hr& other) const { return value == other.value; }
};

inline std::string HrName(HRESULT hr) { return qorsim::ResultName(hr); }

inline void PrintTo(const Hr& hr, std::ostream* os) { *os << HrName(hr.value); }

// The notify flag of each addition a set received, in order; -1 records
// AddToHighlight.
inline std::vector<int> Flags(const qorsim::SetRecord& record) {
  std::vector<int> flags;
  for (const qorsim::Received& r : record.received) flags.push_back(r.flag);
  return flags;
}

namespace qorsim {
// A scripted fault prints by its name in test names and failures.
inline void PrintTo(FaultKind kind, std::ostream* os) {
  switch (kind) {
    case FaultKind::Fail:
      *os << "Fail";
      return;
    case FaultKind::FailWithObject:
      *os << "FailWithObject";
      return;
    case FaultKind::SucceedEmpty:
      *os << "SucceedEmpty";
      return;
    case FaultKind::ReturnSuccess:
      *os << "ReturnSuccess";
      return;
    case FaultKind::Throw:
      *os << "Throw";
      return;
  }
  *os << "FaultKind " << static_cast<int>(kind);
}
}  // namespace qorsim

// Results that no platform call gives by itself, for scripted faults: a
// failure and a success other than S_OK.
constexpr HRESULT kHostFailure = static_cast<HRESULT>(0x8004ABCDu);
constexpr HRESULT kOtherSuccess = static_cast<HRESULT>(0x00000007);

#define EXPECT_HR(expected, actual) EXPECT_EQ(Hr{(expected)}, Hr{(actual)})
#define ASSERT_HR(expected, actual) ASSERT_EQ(Hr{(expected)}, Hr{(actual)})

// Every test that calls the library or the host runs on an audited world:
// whatever the test leaves behind (a reference kept or given back twice, a
// call through a released interface, an identifier, list or path element
// still allocated) fails it.
class WorldTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_THAT(world.TakeAuditReport(), ::testing::IsEmpty()) << "the simulated host's audit";
  }

  qorsim::World world;
};

// The tests reach the private members as the host does: through the
// exported symbols.
using QORKSRXManagerServicesProbe = qorksrx_support::PrivateMembers;

// Runs `scenario` once to learn the host calls it makes, then once for each of
// them with that one call raising InjectedFault (the calls before it answer as
// usual): whatever the library held when the host threw must be given back on
// the way out, on every such run.
template <class Scenario>
void ExpectEveryThrowLeavesNothing(qorsim::World& world, Scenario&& scenario) {
  world.ClearJournal();
  scenario();
  std::map<std::string, int> calls;
  for (const qorsim::Call& call : world.Journal()) ++calls[call.op];
  ASSERT_THAT(world.TakeAuditReport(), ::testing::IsEmpty()) << "the scenario itself";
  for (const auto& [op, count] : calls) {
    for (int n = 1; n <= count; ++n) {
      // The calls before the n-th do their work and answer S_OK; a question
      // that finds no interface then answers S_OK without one, which steers
      // the library the same way as its own failure.
      if (n > 1) world.Script(op, qorsim::FaultKind::ReturnSuccess, S_OK, n - 1);
      world.Script(op, qorsim::FaultKind::Throw, E_FAIL, 1);
      EXPECT_THROW(scenario(), qorsim::InjectedFault) << op << " call " << n;
      world.ClearFaults();
      EXPECT_THAT(world.TakeAuditReport(), ::testing::IsEmpty()) << op << " call " << n;
    }
  }
}

inline QORFrmEditor* AsEditor(qorsim::Object& editor) {
  return static_cast<QORFrmEditor*>(editor.Identity());
}
