// A world's journal: the platform calls it saw, as data, numbered from the
// world's start, and the switches that say what it keeps.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qorsim/World.h"

namespace qorsim {

class CallJournal {
 public:
  // Whether calls are journaled at all; references and lifetimes only when
  // asked besides.
  bool On() const { return m_on; }
  void SetOn(bool on) { m_on = on; }
  bool References() const { return m_references; }
  void SetReferences(bool on) { m_references = on; }
  bool Lifetimes() const { return m_lifetimes; }
  void SetLifetimes(bool on) { m_lifetimes = on; }

  // Appends an entry and returns its number; with a sink, the entries before
  // it (their calls are over) go to the sink first.
  long Append(Call&& call) {
    if (m_sink && !m_entries.empty()) Flush();
    m_entries.push_back(std::move(call));
    return m_base + static_cast<long>(m_entries.size()) - 1;
  }
  // The entry of that number, or null when it is no longer kept.
  Call* Entry(long entry) {
    const long i = entry - m_base;
    if (entry < 0 || i < 0 || i >= static_cast<long>(m_entries.size())) return nullptr;
    return &m_entries[static_cast<std::size_t>(i)];
  }
  const std::vector<Call>& Entries() const { return m_entries; }
  // The entries go; those after them keep counting from where they stopped.
  void Clear() {
    m_base += static_cast<long>(m_entries.size());
    m_entries.clear();
  }
  void SetSink(std::function<void(Call&&)> sink) { m_sink = std::move(sink); }
  // Hands the entries kept so far to the sink, if there is one.
  void Flush();
  int Count(const std::string& op) const;
  int Count(const std::string& target, const std::string& op) const;

 private:
  std::vector<Call> m_entries;
  // The number of the first entry kept since the world began, so that an
  // entry keeps its number while those before it go.
  long m_base = 0;
  std::function<void(Call&&)> m_sink;
  bool m_on = true;
  bool m_references = false;
  bool m_lifetimes = false;
};

}  // namespace qorsim
