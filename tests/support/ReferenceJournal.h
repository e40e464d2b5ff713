// The journal's references and lifetimes, with the interface each went
// through, for tests of the order in which a member gives things back.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "qorsim/World.h"

// Each AddRef, Release and each call of `ops`, as "target.op(args) via
// interface", in journal order. Turn SetJournalReferences on before the run.
inline std::vector<std::string> ReferenceJournal(const qorsim::World& world,
                                                 const std::set<std::string>& ops = {}) {
  std::vector<std::string> out;
  const std::vector<qorsim::Call>& journal = world.Journal();
  const std::vector<std::string> detailed = world.JournalDetailed();
  for (std::size_t i = 0; i < journal.size() && i < detailed.size(); ++i) {
    const qorsim::Call& call = journal[i];
    if (call.op != "AddRef" && call.op != "Release" && ops.count(call.op) == 0) continue;
    std::string via;
    const std::size_t at = detailed[i].find(" via ");
    if (at != std::string::npos) {
      const std::size_t from = at + 5;
      via = " via " + detailed[i].substr(from, detailed[i].find(' ', from) - from);
    }
    out.push_back(call.Text() + via);
  }
  return out;
}
