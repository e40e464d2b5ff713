// The journal: the calls a world saw, with their arguments and details, and
// the references and lifetimes it journals on request.
#include "Journal.h"

#include "Internals.h"
#include "PathImpl.h"
#include "Text.h"

namespace qorsim {

// Keeps and reports what a world's journal holds. CallJournal stores the entries, the World
// methods pass on to it, and NoteResult, AddDetail and NoteElement fill in an entry after it was
// appended, finding it by number. Flush empties the journal before it calls the sink, so an entry
// can be amended only while it is still kept.
void CallJournal::Flush() {
  if (!m_sink) return;
  // The sink may journal nothing itself: entries are numbered on.
  std::vector<Call> done;
  done.swap(m_entries);
  // The base moves before the sink runs, so numbers stay right during the calls: with base 10 and
  // three entries it becomes 13, and Entry(11) then gives null.
  m_base += static_cast<long>(done.size());
  for (Call& c : done) m_sink(std::move(c));
}

// Counts only the entries still kept; those flushed or cleared no longer add to it.
int CallJournal::Count(const std::string& op) const {
  int n = 0;
  for (const Call& c : m_entries) n += c.op == op ? 1 : 0;
  return n;
}

int CallJournal::Count(const std::string& target, const std::string& op) const {
  int n = 0;
  for (const Call& c : m_entries) n += (c.op == op && c.target == target) ? 1 : 0;
  return n;
}

void Internals::JournalReference(FacetBase& f, const char* op) {
  World& w = f.owner->GetWorld();
  // References taken while the host serves a call are its own work and are left out.
  if (InHostCall::Active() || !w.m_journal->On() || !w.m_journal->References()) return;
  Journal(w, Call{f.owner->Name(), op, {}, f.IfaceName(), 0, {}, {}, {}});
}

void NoteResult(long entry, HRESULT hr) {
  World* w = Internals::Current();
  if (w == nullptr) return;
  // The entry may be gone by the time the result is known; the result is then dropped.
  if (Call* c = Internals::Entry(*w, entry)) c->result = hr;
}

void Internals::AddDetail(const Outcome& o, ArgList&& detail) {
  World* w = Current();
  Call* c = w ? Entry(*w, o.entry) : nullptr;
  if (c == nullptr) return;
  for (Arg& a : detail) c->detail.push_back(std::move(a));
}

void Internals::NoteElement(const Outcome& o, long element) {
  World* w = Current();
  Call* c = w ? Entry(*w, o.entry) : nullptr;
  // Zero stands for no element and must not overwrite one noted earlier.
  if (c != nullptr && element != 0) c->element = element;
}

void World::SetJournaling(bool on) { m_journal->SetOn(on); }
const std::vector<Call>& World::Journal() const { return m_journal->Entries(); }
void World::ClearJournal() { m_journal->Clear(); }
void World::SetJournalSink(std::function<void(Call&&)> sink) {
  m_journal->SetSink(std::move(sink));
}
void World::FlushJournal() { m_journal->Flush(); }

std::vector<std::string> World::JournalText() const {
  std::vector<std::string> out;
  for (const Call& c : m_journal->Entries()) out.push_back(c.Text());
  return out;
}

std::vector<std::string> World::JournalDetailed() const {
  std::vector<std::string> out;
  for (const Call& c : m_journal->Entries()) out.push_back(c.Detailed());
  return out;
}

void World::SetJournalReferences(bool on) { m_journal->SetReferences(on); }
void World::SetJournalLifetimes(bool on) { m_journal->SetLifetimes(on); }

long World::PathId(const QORPathElement& element) const { return PathIdOf(&element); }

int World::CountCalls(const std::string& op) const { return m_journal->Count(op); }

int World::CountCalls(const std::string& target, const std::string& op) const {
  return m_journal->Count(target, op);
}

}  // namespace qorsim
