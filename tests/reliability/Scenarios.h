// Worlds that the reliability checks run the library's members in: one or
// more for every member, every branch of the editor driver and every mode.
// The fault sweep breaks each of their platform calls in turn; the threads
// test runs them all from several threads at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "QORPlatform.h"
#include "qorsim/World.h"

namespace qorksrx_reliability {

// One member called once in a world that has been built for it.
struct Prepared {
  // Calls the member; platform faults raised by the host pass through.
  std::function<HRESULT()> call;
  // After a clean call: true when the call did what the world was built for
  // (something published, handed over or found).
  std::function<bool()> reached;
};

struct Scenario {
  std::string name;    // "member.world", unique
  std::string member;  // the member called
  // Builds the world's objects (no platform call is made) and returns the
  // call. Everything it needs lives in the world or in the closures.
  std::function<Prepared(qorsim::World&)> prepare;
  // Results besides those every member can give (see CanReturn) that this
  // world's scripted answers let the member return.
  std::vector<HRESULT> alsoReturns;
};

// The failure that the worlds script for their own answers, apart from the
// failures that a sweep injects.
constexpr HRESULT kWorldFailure = static_cast<HRESULT>(0x8004DEADu);

const std::vector<Scenario>& Scenarios();

// A fault on the k-th platform call of a run (see World::FailCall).
struct Fault {
  long k;
  qorsim::FaultKind kind;
  HRESULT hr;
  bool andAfter;
};

// What one run of a scenario did.
struct Outcome {
  HRESULT hr = S_OK;
  bool threw = false;  // an injected fault reached the caller
  long calls = 0;      // platform calls the member made
  bool reached = false;
  std::vector<std::string> audit;    // the world's audit report afterwards
  std::vector<std::string> journal;  // the member's calls, when asked for
};

// Builds the scenario's world afresh on this thread, calls the member once,
// with `fault` when given, and audits the world.
Outcome Run(const Scenario& scenario, const Fault* fault, bool journal);

// True when `hr` is a result that the scenario's member can give in that
// world, with `injected` as the result of injected faults: a value of the
// library's own (S_OK, E_FAIL) or one a platform call of the world answers
// (E_NOINTERFACE from a query, the injected failure, the world's own).
bool CanReturn(const Scenario& scenario, HRESULT hr, HRESULT injected);

}  // namespace qorksrx_reliability
