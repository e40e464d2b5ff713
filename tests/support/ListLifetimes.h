// How the library gave back a list it made, as the journal tells it: the
// entries released through the list's interface while the list still held
// them, then the list's own RemoveAll and destruction. Turn
// SetJournalReferences and SetJournalLifetimes on before the run.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "qorsim/World.h"

// The value of `name` in a "name=value, ..." text, or "" when absent.
inline std::string JournalField(const std::string& text, const std::string& name) {
  const std::string key = name + "=";
  std::size_t at = 0;
  while ((at = text.find(key, at)) != std::string::npos) {
    if (at == 0 || (at >= 2 && text.compare(at - 2, 2, ", ") == 0)) {
      const std::size_t from = at + key.size();
      const std::size_t to = text.find(", ", from);
      return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
    }
    at += key.size();
  }
  return "";
}

struct ListEnd {
  std::string list;  // "L3", or "" when the journal shows no such list
  // The list's construction, as "QORRawCollPV(initialSize=0)", or "" when
  // the journal does not show it.
  std::string made;
  // The objects released through the entries' interface from the list's
  // filling to its first RemoveAll (or, without one, to its destruction).
  std::vector<std::string> released;
  // The list's RemoveAll and destruction, in order, as
  // "RemoveAll(memoryHandling=1, size=2, nonNull=0)" and "~QORRawCollPV(size=0)".
  std::vector<std::string> end;
};

// The list that the host call `filledBy` ("ref.ListInstances()") filled; an
// empty `filledBy` means the one list that the library filled itself: the
// list destroyed in the run that no host call was given.
inline ListEnd EndOfList(const qorsim::World& world, const std::string& filledBy,
                         const std::string& iface) {
  const std::vector<qorsim::Call>& journal = world.Journal();
  ListEnd out;
  std::size_t from = 0;
  if (filledBy.empty()) {
    std::set<std::string> given;
    for (const qorsim::Call& call : journal) given.insert(JournalField(call.DetailText(), "list"));
    std::set<std::string> own;
    for (const qorsim::Call& call : journal) {
      if (call.op == "~QORRawCollPV" && given.count(JournalField(call.ArgsText(), "list")) == 0) {
        own.insert(JournalField(call.ArgsText(), "list"));
      }
    }
    if (own.size() != 1) return out;
    out.list = *own.begin();
  } else {
    for (; from < journal.size() && journal[from].Text() != filledBy; ++from) {
    }
    if (from == journal.size()) return out;
    out.list = JournalField(journal[from].DetailText(), "list");
  }
  // The arguments of a lifetime entry after the list's own.
  auto rest = [](const qorsim::Call& call) {
    const std::size_t at = call.ArgsText().find(", ");
    return at == std::string::npos ? std::string() : call.ArgsText().substr(at + 2);
  };
  for (const qorsim::Call& call : journal) {
    if (call.target == "QORRawCollPV" && call.op == "QORRawCollPV" &&
        JournalField(call.ArgsText(), "list") == out.list) {
      out.made = call.op + "(" + rest(call) + ")";
    }
  }
  bool emptied = false;
  for (std::size_t i = from; i < journal.size(); ++i) {
    const qorsim::Call& call = journal[i];
    const bool ofList =
        call.target == "QORRawCollPV" && JournalField(call.ArgsText(), "list") == out.list;
    if (ofList && (call.op == "RemoveAll" || call.op == "~QORRawCollPV")) {
      emptied = true;
      out.end.push_back(call.op + "(" + rest(call) + ")");
      if (call.op == "~QORRawCollPV") break;
    } else if (!emptied && call.op == "Release" && call.iface == iface) {
      out.released.push_back(call.target);
    }
  }
  return out;
}
