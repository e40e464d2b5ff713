// QORCollections.h: raw collections, lists of smart pointers and strings.
#include <cstring>
#include <stdexcept>

#include "Internals.h"
#include "Text.h"

using qorsim::Internals;
using qorsim::World;

namespace qorsim {
namespace {
// Journals what client code does with one of its collections; `args` (the
// arguments after the list) is asked only then.
template <class Args>
void JournalLifetime(const QORRawCollPV* list, const char* op, Args&& args) {
  World::State* s = Internals::CurrentState();
  // Lists that are not registered as the client's stay out of the journal. The callers therefore
  // journal after registering in a constructor and before unregistering in the destructor.
  if (s == nullptr || !Internals::JournalOf(*s->world).Lifetimes() ||
      !s->audit.IsClientCollection(list)) {
    return;
  }
  Internals::EnterQuiet(
      "QORRawCollPV", op, [&] { return Preceded(ListIdArg("list", list), args()); }, true, false);
}
}  // namespace
}  // namespace qorsim

// `initialSize` only reserves room; entries come from Append. Zero or a negative size allocates
// nothing until then.
QORRawCollPV::QORRawCollPV(int initialSize) {
  if (initialSize > 0) {
    m_items = new void*[initialSize];
    m_capacity = initialSize;
  }
  qorsim::RegisterIn(qorsim::Audit::Register::Collections, this);
  if (World::State* s = Internals::CurrentState()) s->listIds[this] = s->nextListId++;
  qorsim::JournalLifetime(this, "QORRawCollPV", [&] {
    return qorsim::ArgList{qorsim::IntArg("initialSize", initialSize)};
  });
}

// Copies the pointers, not what they point to. The copy gets a list number of its own and is
// registered by who is making it now, whoever owns `other`. Its capacity equals its size, so the
// next Append reallocates.
QORRawCollPV::QORRawCollPV(const QORRawCollPV& other) {
  if (other.m_size > 0) {
    m_items = new void*[other.m_size];
    m_capacity = other.m_size;
  }
  for (int i = 0; i < other.m_size; ++i) m_items[i] = other.m_items[i];
  m_size = other.m_size;
  qorsim::RegisterIn(qorsim::Audit::Register::Collections, this);
  if (World::State* s = Internals::CurrentState()) s->listIds[this] = s->nextListId++;
  qorsim::JournalLifetime(this, "QORRawCollPV", [&] {
    return qorsim::ArgList{qorsim::ListIdArg("from", &other), qorsim::IntArg("size", m_size)};
  });
}

QORRawCollPV& QORRawCollPV::operator=(const QORRawCollPV& other) {
  // Needed because the size is reset before copying: assigning a list to itself would otherwise
  // empty it.
  if (this == &other) return *this;
  m_size = 0;
  for (int i = 0; i < other.m_size; ++i) Append(other.m_items[i]);
  return *this;
}

QORRawCollPV::~QORRawCollPV() {
  // Comes first, while the list is still registered and its number still known; after the lines
  // below nothing would be journaled.
  qorsim::JournalLifetime(this, "~QORRawCollPV",
                          [&] { return qorsim::ArgList{qorsim::IntArg("size", m_size)}; });
  delete[] m_items;
  qorsim::UnregisterFrom(qorsim::Audit::Register::Collections, this);
  if (World::State* s = Internals::CurrentState()) s->listIds.erase(this);
}

int QORRawCollPV::Size() const { return m_size; }

// Returns the new size, which is also the item's index, since indices start at 1. Null is a valid
// item and counts like any other.
int QORRawCollPV::Append(void* item) {
  if (m_size == m_capacity) {
    // Starting from nothing, the capacity goes 4, 8, 16. A list made with room for 3 goes to 4
    // first.
    const int capacity = m_capacity < 4 ? 4 : m_capacity * 2;
    void** items = new void*[capacity];
    for (int i = 0; i < m_size; ++i) items[i] = m_items[i];
    delete[] m_items;
    m_items = items;
    m_capacity = capacity;
  }
  m_items[m_size++] = item;
  return m_size;
}

void* QORRawCollPV::operator[](int index) const {
  // Index 1 reads m_items[0]. Index 0 and anything above the size throw, so an empty list has no
  // valid index.
  if (index < 1 || index > m_size) {
    throw std::out_of_range("QORRawCollPV: index " + std::to_string(index) + " outside 1.." +
                            std::to_string(m_size));
  }
  return m_items[index - 1];
}

void*& QORRawCollPV::operator[](int index) {
  if (index < 1 || index > m_size) {
    throw std::out_of_range("QORRawCollPV: index " + std::to_string(index) + " outside 1.." +
                            std::to_string(m_size));
  }
  return m_items[index - 1];
}

// Forgets the entries without freeing what they point to. A `memoryHandling` of 0 keeps the array
// for reuse, any other value gives it back.
void QORRawCollPV::RemoveAll(int memoryHandling) {
  // How many entries were still set shows whether the caller cleared them.
  qorsim::JournalLifetime(this, "RemoveAll", [&] {
    int nonNull = 0;
    for (int i = 0; i < m_size; ++i) nonNull += m_items[i] != nullptr ? 1 : 0;
    return qorsim::ArgList{qorsim::IntArg("memoryHandling", memoryHandling),
                           qorsim::IntArg("size", m_size), qorsim::IntArg("nonNull", nonNull)};
  });
  m_size = 0;
  if (memoryHandling != 0) {
    delete[] m_items;
    // The pointer and the capacity are reset together: the destructor can then delete null, and
    // the next Append allocates again.
    m_items = nullptr;
    m_capacity = 0;
  }
}

QORListValQORBaseUnknown_var::QORListValQORBaseUnknown_var(int initialSize) : m_items(initialSize) {
  // Registered even while the per-item check is off, so that turning it on later can count the
  // entries already in the list.
  if (World::State* s = Internals::CurrentState()) s->audit.VarListMade(&m_items);
}

QORListValQORBaseUnknown_var::~QORListValQORBaseUnknown_var() {
  if (World::State* s = Internals::CurrentState()) s->audit.VarListGone(&m_items);
  for (int i = 1; i <= m_items.Size(); ++i) {
    if (auto* p = static_cast<QORBaseUnknown*>(m_items[i])) {
      // Taken off the list's count before Release, so that the baseline is read while both counts
      // still agree. Null entries were appended without a reference and are skipped.
      qorsim::ListEntry(p, -1);
      p->Release();
    }
  }
}

int QORListValQORBaseUnknown_var::Size() const { return m_items.Size(); }

QORBaseUnknown_var QORListValQORBaseUnknown_var::operator[](int index) const {
  return QORBaseUnknown_var(static_cast<QORBaseUnknown*>(m_items[index]));
}

int QORListValQORBaseUnknown_var::Append(const QORBaseUnknown_var& item) {
  QORBaseUnknown* p = item;
  // The entry is made first, so that a list that cannot grow takes no
  // reference.
  const int size = m_items.Append(p);
  if (p) {
    // Mirrors the destructor: one count and one reference for each entry that is not null, so an
    // object appended twice is held twice.
    qorsim::ListEntry(p, 1);
    p->AddRef();
  }
  return size;
}

QORUnicodeString::QORUnicodeString() {
  Internals::ValueMade(this, "QORUnicodeString", [] { return qorsim::ArgList(); });
}
QORUnicodeString::QORUnicodeString(const char* text) {
  // A null `text` is stored as an empty string. The text is set before ValueMade because the
  // journal arguments read it back.
  qorsim::SetText(*this, text ? text : "");
  Internals::ValueMade(this, "QORUnicodeString",
                       [&] { return qorsim::ArgList{qorsim::TextArg("text", ConvertToChar())}; });
}
QORUnicodeString::QORUnicodeString(const QORUnicodeString& other) {
  qorsim::SetText(*this, other.ConvertToChar());
  Internals::ValueMade(this, "QORUnicodeString",
                       [&] { return qorsim::ArgList{qorsim::ValueIdArg("from", &other)}; });
}
QORUnicodeString& QORUnicodeString::operator=(const QORUnicodeString& other) {
  if (this != &other) qorsim::SetText(*this, other.ConvertToChar());
  return *this;
}
QORUnicodeString::~QORUnicodeString() {
  // Must precede the delete, since the journal arguments still read the text.
  Internals::ValueGone(this, "QORUnicodeString", "~QORUnicodeString",
                       [&] { return qorsim::ArgList{qorsim::TextArg("text", ConvertToChar())}; });
  delete[] m_text;
}
int QORUnicodeString::GetLengthInChar() const { return m_length; }
// Never returns null, so callers can pass the result straight to strcmp or to a std::string even
// when no text was set.
const char* QORUnicodeString::ConvertToChar() const { return m_text ? m_text : ""; }
bool QORUnicodeString::operator==(const char* text) const {
  return std::strcmp(ConvertToChar(), text ? text : "") == 0;
}

namespace qorsim {

// `text` is a std::string, so a caller that passes a character pointer has it copied first, and
// deleting the old storage cannot destroy the source. The extra byte is the terminating zero,
// which the stored length leaves out: "abc" takes 4 bytes and has length 3.
void SetText(QORUnicodeString& s, const std::string& text) {
  char*& storage = QORPlatformAccess::Text(s);
  delete[] storage;
  storage = new char[text.size() + 1];
  std::memcpy(storage, text.c_str(), text.size() + 1);
  QORPlatformAccess::Length(s) = static_cast<int>(text.size());
}

// Returns 0 when there is no current world or when the collection has no number in it.
long Internals::ListIdOf(const void* collection) {
  World::State* s = CurrentState();
  if (s == nullptr) return 0;
  auto it = s->listIds.find(collection);
  return it == s->listIds.end() ? 0 : it->second;
}

}  // namespace qorsim
