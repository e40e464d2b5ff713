// The journal: the calls a world saw, with their arguments and details, and
// the references and lifetimes it journals on request.
#include "Internals.h"
#include "PathImpl.h"
#include "Text.h"

namespace qorsim {

void Internals::JournalReference(FacetBase& f, const char* op) {
  World& w = f.owner->GetWorld();
  if (InHostCall::Active() || !w.m_journaling || !w.m_state->journalReferences) return;
  Journal(w, Call{f.owner->Name(), op, "", f.IfaceName(), 0, {}, {}, {}});
}

void NoteResult(long entry, HRESULT hr) {
  World* w = Internals::Current();
  if (w == nullptr) return;
  if (Call* c = Internals::Entry(*w, entry)) c->result = hr;
}

void Internals::AddDetail(const Outcome& o, const std::string& text) {
  World* w = Current();
  Call* c = w ? Entry(*w, o.entry) : nullptr;
  if (c != nullptr && !text.empty()) c->detail += (c->detail.empty() ? "" : ", ") + text;
}

void Internals::NoteElement(const Outcome& o, long element) {
  World* w = Current();
  Call* c = w ? Entry(*w, o.entry) : nullptr;
  if (c != nullptr && element != 0) c->element = element;
}

void World::FlushJournal() {
  if (!m_journalSink) return;
  // The sink may journal nothing itself: entries are numbered on.
  std::vector<Call> done;
  done.swap(m_journal);
  m_journalBase += static_cast<long>(done.size());
  for (Call& c : done) m_journalSink(std::move(c));
}

std::vector<std::string> World::JournalText() const {
  std::vector<std::string> out;
  for (const Call& c : m_journal) out.push_back(c.Text());
  return out;
}

std::vector<std::string> World::JournalDetailed() const {
  std::vector<std::string> out;
  for (const Call& c : m_journal) out.push_back(c.Detailed());
  return out;
}

void World::SetJournalReferences(bool on) { m_state->journalReferences = on; }
void World::SetJournalLifetimes(bool on) { m_state->journalLifetimes = on; }

long World::PathId(const QORPathElement& element) const { return PathIdOf(&element); }

int World::CountCalls(const std::string& op) const {
  int n = 0;
  for (const Call& c : m_journal) n += c.op == op ? 1 : 0;
  return n;
}

int World::CountCalls(const std::string& target, const std::string& op) const {
  int n = 0;
  for (const Call& c : m_journal) n += (c.op == op && c.target == target) ? 1 : 0;
  return n;
}

}  // namespace qorsim
