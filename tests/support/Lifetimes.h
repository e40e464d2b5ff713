// The journal told as lifetimes: the making, emptying and end of every value
// object and list that the library made, and the references it gave back, in
// the order they happened. Turn SetJournalReferences and SetJournalLifetimes
// on before the run.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ListLifetimes.h"
#include "qorsim/World.h"

// Steps read:
//   "QORUnicodeString", "~QORUnicodeString"  a value object made, destroyed
//   "QORPathElement", "~QORPathElement"      a local path element made, destroyed
//   "instances(0)"                           a list made with that argument
//   "instances.RemoveAll(1, nonNull=0)"      a list emptied: the argument, and
//                                            how many entries were still set
//   "~instances"                             a list destroyed
//   "i1.Release"                             a reference given back
//   "root.GetChildren"                       a call named with Calls()
// A list is named by the call that filled it (List()); any other list reads
// as "list".
class Lifetimes {
 public:
  explicit Lifetimes(const qorsim::World& world) : m_world(world) {}

  // Names `role` the list that the call `filledBy` ("ref.ListInstances()")
  // filled.
  Lifetimes& List(const std::string& filledBy, const std::string& role) {
    for (const qorsim::Call& call : m_world.Journal()) {
      if (call.Text() == filledBy) m_roles[JournalField(call.DetailText(), "list")] = role;
    }
    return *this;
  }
  // Also tells the platform calls of these operations.
  Lifetimes& Calls(std::set<std::string> ops) {
    m_calls = std::move(ops);
    return *this;
  }
  // Tells only the references given back by these objects ("QORPathElement"
  // for path elements).
  Lifetimes& ReleasesOf(std::set<std::string> names) {
    m_released = std::move(names);
    return *this;
  }

  std::vector<std::string> Steps() const {
    std::vector<std::string> out;
    for (const qorsim::Call& call : m_world.Journal()) {
      const std::string step = StepOf(call);
      if (!step.empty()) out.push_back(step);
    }
    return out;
  }

 private:
  std::string StepOf(const qorsim::Call& call) const {
    if (call.target == "QORRawCollPV") {
      const std::string role = RoleOf(JournalField(call.ArgsText(), "list"));
      if (call.op == "QORRawCollPV") {
        const std::string from = JournalField(call.ArgsText(), "from");
        return role + "(" + (from.empty() ? JournalField(call.ArgsText(), "initialSize") : "copy") +
               ")";
      }
      if (call.op == "RemoveAll") {
        return role + ".RemoveAll(" + JournalField(call.ArgsText(), "memoryHandling") +
               ", nonNull=" + JournalField(call.ArgsText(), "nonNull") + ")";
      }
      if (call.op == "~QORRawCollPV") return "~" + role;
    }
    if (call.op == call.target || call.op == "~" + call.target) return call.op;
    if (call.op == "Release" && !call.iface.empty() &&
        (m_released.empty() || m_released.count(call.target) > 0)) {
      return call.target + ".Release";
    }
    if (m_calls.count(call.op) > 0) return call.target + "." + call.op;
    return "";
  }
  std::string RoleOf(const std::string& list) const {
    auto it = m_roles.find(list);
    return it == m_roles.end() ? "list" : it->second;
  }

  const qorsim::World& m_world;
  std::map<std::string, std::string> m_roles;
  std::set<std::string> m_calls;
  std::set<std::string> m_released;
};
