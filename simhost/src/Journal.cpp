// The journal: the calls a world saw, with their arguments and details, and
// the references and lifetimes it journals on request.
#include "Internals.h"
#include "PathImpl.h"
#include "Text.h"

namespace qorsim {

// Writes and reads a world's journal, a vector of Call entries in the order they were added.
// Reference operations become entries of their own only while the world journals, its
// journalReferences switch is on and no host call is active. Other entries are completed later: an
// Outcome carries the index of its entry, and AddDetail and NoteElement use it to reach that entry
// in the current world.
void Internals::JournalReference(FacetBase& f, const char* op) {
  World& w = f.owner->GetWorld();
  if (InHostCall::Active() || !w.m_journaling || !w.m_state->journalReferences) return;
  w.m_journal.push_back(Call{f.owner->Name(), op, "", f.IfaceName(), 0, {}});
}

// Without a current world, or with an index outside the journal such as a negative one, the text
// is dropped. Pieces are joined with a comma: "a" and then "b" leave "a, b", and an empty piece
// adds no separator.
void Internals::AddDetail(const Outcome& o, const std::string& text) {
  World* w = Current();
  if (w == nullptr || o.entry < 0 || o.entry >= static_cast<long>(w->m_journal.size())) return;
  Call& c = w->m_journal[static_cast<std::size_t>(o.entry)];
  if (!text.empty()) c.detail += (c.detail.empty() ? "" : ", ") + text;
}

void Internals::NoteElement(const Outcome& o, long element) {
  World* w = Current();
  if (w == nullptr || o.entry < 0 || o.entry >= static_cast<long>(w->m_journal.size())) return;
  // Zero means no element, so it does not erase one noted earlier.
  if (element != 0) w->m_journal[static_cast<std::size_t>(o.entry)].element = element;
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

long World::PathId(const QORPathElement& element) const { return Internals::PathIdOf(&element); }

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
