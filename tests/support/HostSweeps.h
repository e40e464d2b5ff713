// Sweeps of a scenario over every platform call it makes: each call in turn
// fails, then raises, and the audit must be clean after each run.
#pragma once

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "TestSupport.h"

// Runs `scenario` once to learn its calls; then, for each call k, once with
// call k failing with `hr`, and once with call k raising InjectedFault.
// The scenario scripts its own faults: each run ends with ClearFaults.
// Returns the number of calls of the clean run.
template <class Scenario>
long SweepEveryCall(qorsim::World& world, Scenario scenario, HRESULT hr = kHostFailure) {
  world.ClearJournal();
  const long start = world.CallCount();
  scenario();
  const long calls = world.CallCount() - start;
  const std::vector<qorsim::Call> journal = world.Journal();
  EXPECT_THAT(world.TakeAuditReport(), ::testing::IsEmpty()) << "the clean run";
  for (long k = 1; k <= calls; ++k) {
    world.FailCall(k, hr);
    // The plain allocation of a path element raises when it has no
    // storage.
    try {
      scenario();
    } catch (const std::bad_alloc&) {
    }
    world.ClearFaults();
    EXPECT_THAT(world.TakeAuditReport(), ::testing::IsEmpty()) << "failing call " << k;
  }
  for (std::size_t i = 0; i < journal.size(); ++i) {
    const std::string& op = journal[i].op;
    int before = 0;
    for (std::size_t j = 0; j < i; ++j) before += journal[j].op == op ? 1 : 0;
    int seen = 0;
    world.OnCall(
        op, nullptr,
        [&seen, before] {
          if (seen++ == before) throw qorsim::InjectedFault();
        },
        before + 1);
    EXPECT_THROW(scenario(), qorsim::InjectedFault) << "raising at " << journal[i].Text();
    world.ClearFaults();
    EXPECT_THAT(world.TakeAuditReport(), ::testing::IsEmpty())
        << "raising at " << journal[i].Text();
  }
  return calls;
}
