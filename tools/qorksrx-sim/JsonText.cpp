#include "JsonText.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace qorksrx {
namespace sim {

// Where line counting has got to in a text: it moves forward only, so that
// the parts of one text parsed in order are counted once between them.
struct LineCursor {
  const char* scan = nullptr;
  const char* lineStart = nullptr;
  int line = 1;
};

namespace {

// An iterator over the text that remembers the last character the parser
// read, so that each parse event knows how far the text has been consumed.
struct TrackingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at = nullptr;
  const char** last = nullptr;

  reference operator*() const {
    *last = at;
    return *at;
  }
  TrackingIterator& operator++() {
    ++at;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++at;
    return before;
  }
  bool operator==(const TrackingIterator& o) const { return at == o.at; }
  bool operator!=(const TrackingIterator& o) const { return at != o.at; }
};

// Tracks the position of each token and the pointer of each value while the
// parser runs; builds the document, or looks for one pointer.
class Tracker {
 public:
  Tracker(std::string_view text, Json* build, std::size_t maxDepth = 0)
      : m_text(text), m_build(build), m_maxDepth(maxDepth) {
    m_own.scan = text.data();
    m_own.lineStart = text.data();
  }

  // Locating: the reference tokens sought.
  void Seek(std::vector<std::string> tokens) {
    m_seek = std::move(tokens);
    m_seeking = true;
  }
  // The elements of the root object's arrays named `names` are checked but
  // not kept: where each lies goes to `spans`, one list per name.
  void Spanned(const std::vector<std::string>* names, std::vector<std::vector<Span>>* spans) {
    m_spanned = names;
    m_spans = spans;
  }
  // Places chosen by `choose` go to `places`, their pointers after `base`.
  void Record(const Places::Chooser* choose, Places* places, std::string base) {
    m_choose = choose != nullptr && *choose && places != nullptr ? choose : nullptr;
    m_places = places;
    m_base = std::move(base);
    if (m_choose != nullptr) m_places->Part(m_base);
  }
  // Parsing a part of the text from `begin`, counting lines on `cursor`.
  void From(std::size_t begin, LineCursor* cursor) {
    m_prevEnd = begin == 0 ? nullptr : m_text.data() + begin - 1;
    m_cursor = cursor;
  }
  // The arrays that `leave` picks are not kept either: where their
  // elements lie goes to `left`, by pointer.
  void Leave(const SpanChooser* leave, SpanMap* left) {
    m_leave = leave != nullptr && *leave && left != nullptr ? leave : nullptr;
    m_left = left;
  }
  Position Found() const { return m_found; }
  const JsonError& Error() const { return m_error; }

  // ---- SAX interface
  bool null() { return Value(Json(nullptr)); }
  bool boolean(bool v) { return Value(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return Value(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Value(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return Value(Json(v)); }
  bool string(std::string& v) { return Value(Json(std::move(v))); }
  bool binary(Json::binary_t&) { return Value(Json()); }
  bool start_object(std::size_t) { return Open(false); }
  bool start_array(std::size_t) { return Open(true); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& k) {
    const Position at = TokenStart();
    PathStep& f = m_frames.back();
    if (m_build != nullptr && m_stack.back()->contains(k)) {
      m_error.position = at;
      m_error.pointer = PointerHere(m_frames.size() - 1);
      m_error.message = "duplicate field \"" + k + "\"";
      return false;
    }
    f.key = std::move(k);
    m_keyAt.back() = at;
    if (m_seeking && Matches()) {
      m_found = at;
      return false;
    }
    if (m_choose != nullptr && (*m_choose)(m_frames) != Places::No) {
      m_places->Add(PointerHere(m_frames.size()), at);
    }
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) {
    std::string what = ex.what();
    if (ex.id == kNumberOverflow) {
      // A number beyond a double's range is a bad value, not bad syntax:
      // named by its pointer, placed as the reader places a value.
      const std::size_t open = what.find('\'');
      const std::size_t close = what.rfind('\'');
      const std::string number =
          open < close ? what.substr(open + 1, close - open - 1) : std::string("number");
      Fail(TokenStart(), "number out of range: " + number);
      return false;
    }
    m_error.position = At(position == 0 ? 0 : position - 1);
    m_error.pointer.clear();
    // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
    const std::size_t column = what.find("column ");
    const std::size_t colon =
        column == std::string::npos ? what.find("] ") : what.find(": ", column);
    if (colon != std::string::npos) what = what.substr(colon + 2);
    m_error.message = what;
    return false;
  }

 private:
  // nlohmann's "number overflow" (an out_of_range exception).
  static constexpr int kNumberOverflow = 406;

  // An error about the value that the current event starts, at `at`: named
  // by its pointer and placed where its member name starts, as the reader
  // places what it finds wrong in a value.
  void Fail(Position at, std::string message) {
    m_error.pointer = PointerHere(m_frames.size());
    m_error.position = !m_frames.empty() && !m_frames.back().array ? m_keyAt.back() : at;
    m_error.message = std::move(message);
  }

  // The first character of the token that the current event is about: the
  // first after the previous event's text that no separator is.
  const char* TokenBegin() {
    // Null: nothing read yet.
    const char* from = m_prevEnd == nullptr ? m_text.data() : m_prevEnd + 1;
    const char* end = m_text.data() + m_text.size();
    while (from < end && (*from == ' ' || *from == '\t' || *from == '\n' || *from == '\r' ||
                          *from == ',' || *from == ':')) {
      ++from;
    }
    m_prevEnd = m_last;
    return from;
  }

  Position TokenStart() { return At(static_cast<std::size_t>(TokenBegin() - m_text.data())); }

  // Line and column of an offset; the text is walked forward only.
  Position At(std::size_t offset) {
    LineCursor& c = *m_cursor;
    const char* target = m_text.data() + std::min(offset, m_text.size());
    if (target < c.scan) {
      // Only a parse error can look back; count afresh.
      c.scan = m_text.data();
      c.line = 1;
      c.lineStart = c.scan;
    }
    // A line ends with LF, CRLF or a CR alone.
    const char* end = m_text.data() + m_text.size();
    for (; c.scan < target; ++c.scan) {
      if (*c.scan == '\n' || (*c.scan == '\r' && (c.scan + 1 == end || c.scan[1] != '\n'))) {
        ++c.line;
        c.lineStart = c.scan + 1;
      }
    }
    return Position{c.line, static_cast<int>(target - c.lineStart) + 1};
  }

  bool Matches() const {
    if (m_frames.size() != m_seek.size()) return false;
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
      const PathStep& f = m_frames[i];
      if (f.array ? std::to_string(f.index) != m_seek[i] : f.key != m_seek[i]) return false;
    }
    return true;
  }

  // The pointer of the value that the first `depth` frames lead to.
  std::string PointerHere(std::size_t depth) const {
    std::string p;
    for (std::size_t i = 0; i < depth; ++i) {
      const PathStep& f = m_frames[i];
      p = f.array ? PointerAppend(p, f.index) : PointerAppend(p, f.key);
    }
    return p;
  }

  // Whether the current value is an element of an array whose elements are
  // not kept.
  bool InSpannedArray() const { return m_spanList != nullptr && m_frames.size() == m_spanDepth; }

  // The value's own place: its start, and whether it is the one sought.
  bool Start(Position& at) {
    const char* begin = TokenBegin();
    at = At(static_cast<std::size_t>(begin - m_text.data()));
    if (InSpannedArray()) m_spanBegin = static_cast<std::size_t>(begin - m_text.data());
    const bool element = !m_frames.empty() && m_frames.back().array;
    if (m_seeking && element && Matches()) {
      m_found = at;
      return false;
    }
    if (m_seeking && m_seek.empty()) {
      m_found = at;
      return false;
    }
    if (m_choose != nullptr && (element || m_frames.empty())) {
      const Places::Record r = (*m_choose)(m_frames);
      if (r == Places::Place || (r == Places::Entry && !element)) {
        m_places->Add(PointerHere(m_frames.size()), at);
      } else if (r == Places::Entry) {
        m_places->AddEntry(PointerHere(m_frames.size() - 1), m_frames.back().index, at);
      }
    }
    return true;
  }

  bool Value(Json v) {
    Position at;
    if (!Start(at)) return false;
    bool keep = true;
    if (InSpannedArray()) {
      // A number is known to have ended at the character after it.
      const std::size_t last = static_cast<std::size_t>(m_last - m_text.data());
      m_spanList->push_back(Span{m_spanBegin, v.is_number() ? last : last + 1});
      keep = KeepElements();
    }
    if (keep && m_build != nullptr) Insert(std::move(v));
    Advance();
    return true;
  }

  bool Open(bool array) {
    Position at;
    if (!Start(at)) return false;
    if (m_maxDepth != 0 && m_frames.size() >= m_maxDepth) {
      Fail(at, "arrays and objects nested deeper than " + std::to_string(m_maxDepth) + " levels");
      return false;
    }
    if (m_build != nullptr) m_stack.push_back(Insert(array ? Json::array() : Json::object()));
    if (array && m_spanned != nullptr && m_frames.size() == 1 && !m_frames[0].array) {
      for (std::size_t i = 0; i < m_spanned->size(); ++i) {
        if ((*m_spanned)[i] == m_frames[0].key) {
          m_spanList = &(*m_spans)[i];
          m_spanDepth = 2;
          m_keep = 0;
          m_leftKey.reset();
        }
      }
    } else if (array && m_leave != nullptr && m_spanList == nullptr && (*m_leave)(m_frames)) {
      m_leftKey = m_base + PointerHere(m_frames.size());
      m_spanList = &(*m_left)[*m_leftKey];
      m_spanDepth = m_frames.size() + 1;
      m_keep = kKeptElements;
    }
    PathStep f;
    f.array = array;
    m_frames.push_back(f);
    m_keyAt.emplace_back();
    return true;
  }

  bool Close() {
    m_prevEnd = m_last;
    m_frames.pop_back();
    m_keyAt.pop_back();
    if (m_build != nullptr) m_stack.pop_back();
    if (InSpannedArray()) {
      m_spanList->push_back(
          Span{m_spanBegin, static_cast<std::size_t>(m_last - m_text.data()) + 1});
      KeepElements();
    } else if (m_spanList != nullptr && m_frames.size() + 1 == m_spanDepth) {
      // An array short enough to have been kept whole is left as it is.
      if (m_leftKey && m_spanList->size() <= m_keep) m_left->erase(*m_leftKey);
      m_spanList = nullptr;
    }
    Advance();
    return true;
  }

  // Whether the elements of the array being spanned are still kept: while
  // there are few. Past that, where each lies is all that is kept of them.
  bool KeepElements() {
    if (m_spanList->size() <= m_keep) return true;
    if (m_build != nullptr) m_stack.back()->clear();
    return false;
  }

  void Advance() {
    if (!m_frames.empty() && m_frames.back().array) ++m_frames.back().index;
  }

  Json* Insert(Json v) {
    if (m_stack.empty()) {
      *m_build = std::move(v);
      return m_build;
    }
    Json& top = *m_stack.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    Json& slot = top[m_frames.back().key];
    slot = std::move(v);
    return &slot;
  }

  std::string_view m_text;
  Json* m_build;
  std::size_t m_maxDepth;  // 0: any depth
  std::vector<Json*> m_stack;
  std::vector<PathStep> m_frames;
  std::vector<Position> m_keyAt;    // where each frame's current member's name starts
  const char* m_last = nullptr;     // the last character the parser read
  const char* m_prevEnd = nullptr;  // m_last when the previous event ended
  LineCursor m_own;
  LineCursor* m_cursor = &m_own;
  bool m_seeking = false;
  std::vector<std::string> m_seek;
  Position m_found;
  JsonError m_error;
  const std::vector<std::string>* m_spanned = nullptr;
  std::vector<std::vector<Span>>* m_spans = nullptr;
  const SpanChooser* m_leave = nullptr;
  SpanMap* m_left = nullptr;
  std::vector<Span>* m_spanList = nullptr;  // the spans of the array being read, if any
  std::size_t m_spanDepth = 0;
  // Arrays left unbuilt keep their first few elements built: short ones,
  // most of them, are then not built twice.
  static constexpr std::size_t kKeptElements = 64;
  std::size_t m_keep = 0;
  std::optional<std::string> m_leftKey;  // the pointer of an array left unbuilt
  std::size_t m_spanBegin = 0;
  const Places::Chooser* m_choose = nullptr;
  Places* m_places = nullptr;
  std::string m_base;

 public:
  const char** LastSlot() { return &m_last; }
  Position PositionOf(std::size_t offset) { return At(offset); }
};

std::vector<std::string> Tokens(const std::string& pointer) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < pointer.size() && pointer[i] == '/') {
    std::string token;
    for (++i; i < pointer.size() && pointer[i] != '/'; ++i) {
      if (pointer[i] == '~' && i + 1 < pointer.size()) {
        token += pointer[i + 1] == '1' ? '/' : '~';
        ++i;
      } else {
        token += pointer[i];
      }
    }
    out.push_back(std::move(token));
  }
  return out;
}

bool Run(std::string_view text, Tracker& tracker, Span span) {
  TrackingIterator first{text.data() + span.begin, tracker.LastSlot()};
  TrackingIterator last{text.data() + span.end, tracker.LastSlot()};
  return Json::sax_parse(first, last, &tracker);
}

bool Run(std::string_view text, Tracker& tracker) {
  return Run(text, tracker, Span{0, text.size()});
}

}  // namespace

bool ParseOutline(std::string_view text, const std::vector<std::string>& spanned, Json& out,
                  std::vector<std::vector<Span>>& spans, JsonError& error, std::size_t maxDepth,
                  const Places::Chooser& choose, Places* places) {
  out = Json();
  spans.assign(spanned.size(), {});
  Tracker tracker(text, &out, maxDepth);
  tracker.Spanned(&spanned, &spans);
  tracker.Record(&choose, places, std::string());
  if (!Run(text, tracker)) {
    error = tracker.Error();
    out = Json();
    return false;
  }
  // The parser takes a NUL byte for the end of the input: a document that it
  // has accepted ends at the first NUL, and whatever follows is no JSON.
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) {
    Tracker place(text, nullptr);
    error = JsonError{place.PositionOf(nul), std::string(),
                      "syntax error after the document - unexpected NUL byte; expected end of "
                      "input"};
    out = Json();
    return false;
  }
  return true;
}

SpanParser::SpanParser(std::string_view text)
    : m_text(text), m_cursor(std::make_unique<LineCursor>()) {
  m_cursor->scan = text.data();
  m_cursor->lineStart = text.data();
}

SpanParser::~SpanParser() = default;

Json SpanParser::Parse(Span span, const std::string& base, const Places::Chooser& choose,
                       Places* places, const SpanChooser& leave, SpanMap* left) {
  Json out;
  if ((!choose || places == nullptr) && (!leave || left == nullptr)) {
    // Checked already: nothing to track.
    out = Json::parse(m_text.data() + span.begin, m_text.data() + span.end);
    return out;
  }
  Tracker tracker(m_text, &out);
  tracker.From(span.begin, m_cursor.get());
  tracker.Record(&choose, places, base);
  tracker.Leave(&leave, left);
  if (!Run(m_text, tracker, span)) out = Json();
  return out;
}

namespace {

// The array index that a pointer's token [begin, end) is, if it is one
// that a part's places can be under.
bool IndexToken(const std::string& pointer, std::size_t begin, std::size_t end,
                std::uint32_t& index) {
  if (begin == end || end - begin > 9 || (pointer[begin] == '0' && end - begin > 1)) return false;
  std::uint32_t n = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (pointer[i] < '0' || pointer[i] > '9') return false;
    n = n * 10 + static_cast<std::uint32_t>(pointer[i] - '0');
  }
  index = n;
  return true;
}

}  // namespace

bool Places::Key::operator<(const Key& o) const {
  if (prefix != o.prefix) return prefix < o.prefix;
  if (index != o.index) return index < o.index;
  if (name != o.name) return name < o.name;
  return entry < o.entry;
}

std::uint32_t Places::Intern(const std::string& name) {
  return m_names.emplace(name, static_cast<std::uint32_t>(m_names.size())).first->second;
}

bool Places::Known(const std::string& name, std::uint32_t& id) const {
  auto it = m_names.find(name);
  if (it == m_names.end()) return false;
  id = it->second;
  return true;
}

void Places::Part(const std::string& pointer) {
  const std::size_t slash = pointer.rfind('/');
  std::uint32_t index = kNone;
  if (slash != std::string::npos && IndexToken(pointer, slash + 1, pointer.size(), index)) {
    m_prefix = Intern(pointer.substr(0, slash));
    m_index = index;
  } else {
    m_prefix = Intern(pointer);
    m_index = kNone;
  }
}

void Places::Add(const std::string& pointer, Position at) {
  m_recorded.push_back(Recorded{Key{m_prefix, m_index, Intern(pointer), kNone}, at});
}

void Places::AddEntry(const std::string& array, std::size_t index, Position at) {
  m_recorded.push_back(
      Recorded{Key{m_prefix, m_index, Intern(array), static_cast<std::uint32_t>(index)}, at});
}

void Places::Finish() {
  std::sort(m_recorded.begin(), m_recorded.end(),
            [](const Recorded& a, const Recorded& b) { return a.key < b.key; });
  m_recorded.shrink_to_fit();
}

bool Places::Find(const Key& key, Position& at) const {
  auto it = std::lower_bound(m_recorded.begin(), m_recorded.end(), key,
                             [](const Recorded& r, const Key& k) { return r.key < k; });
  if (it == m_recorded.end() || key < it->key) return false;
  at = it->at;
  return true;
}

Position Places::Of(const std::string& pointer) const {
  // The part it was recorded under is the whole document, or ends at one
  // of its index tokens: each is tried.
  std::size_t split = 0;
  for (;;) {
    Key key{kNone, kNone, kNone, kNone};
    bool part = false;
    if (split == 0) {
      part = Known(std::string(), key.prefix);
    } else {
      const std::size_t slash = pointer.rfind('/', split - 1);
      part = IndexToken(pointer, slash + 1, split, key.index) &&
             Known(pointer.substr(0, slash), key.prefix);
    }
    if (part) {
      const std::string within = pointer.substr(split);
      Position at;
      if (Known(within, key.name) && Find(key, at)) return at;
      const std::size_t last = within.rfind('/');
      std::uint32_t entry = kNone;
      if (last != std::string::npos && IndexToken(within, last + 1, within.size(), entry) &&
          Known(within.substr(0, last), key.name)) {
        key.entry = entry;
        if (Find(key, at)) return at;
      }
    }
    if (split == pointer.size()) return Position();
    split = pointer.find('/', split + 1);
    if (split == std::string::npos) split = pointer.size();
  }
}

Position Locate(std::string_view text, const std::string& pointer) {
  Tracker tracker(text, nullptr);
  tracker.Seek(Tokens(pointer));
  Run(text, tracker);
  return tracker.Found();
}

std::string PointerAppend(const std::string& pointer, const std::string& token) {
  std::string out = pointer + "/";
  for (char c : token) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

std::string PointerAppend(const std::string& pointer, std::size_t index) {
  return pointer + "/" + std::to_string(index);
}

}  // namespace sim
}  // namespace qorksrx
