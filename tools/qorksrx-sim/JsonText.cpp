#include "JsonText.h"

#include <cstddef>
#include <iterator>
#include <vector>

namespace qorksrx {
namespace sim {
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
    m_scan = text.data();
  }

  // Locating: the reference tokens sought.
  void Seek(std::vector<std::string> tokens) {
    m_seek = std::move(tokens);
    m_seeking = true;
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
    Frame& f = m_frames.back();
    if (m_build != nullptr && m_stack.back()->contains(k)) {
      m_error.position = at;
      m_error.pointer = PointerHere(m_frames.size() - 1);
      m_error.message = "duplicate field \"" + k + "\"";
      return false;
    }
    f.key = std::move(k);
    f.hasKey = true;
    f.keyAt = at;
    if (m_seeking && Matches()) {
      m_found = at;
      return false;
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
  struct Frame {
    bool array = false;
    std::size_t index = 0;
    bool hasKey = false;
    std::string key;
    Position keyAt;  // where the current member's name starts
  };

  // nlohmann's "number overflow" (an out_of_range exception).
  static constexpr int kNumberOverflow = 406;

  // An error about the value that the current event starts, at `at`: named
  // by its pointer and placed where its member name starts, as the reader
  // places what it finds wrong in a value.
  void Fail(Position at, std::string message) {
    m_error.pointer = PointerHere(m_frames.size());
    m_error.position = !m_frames.empty() && !m_frames.back().array ? m_frames.back().keyAt : at;
    m_error.message = std::move(message);
  }

  // Position of the token that the current event is about: the first
  // character after the previous event's text that no separator is.
  Position TokenStart() {
    // Null: nothing read yet.
    const char* from = m_prevEnd == nullptr ? m_text.data() : m_prevEnd + 1;
    const char* end = m_text.data() + m_text.size();
    while (from < end && (*from == ' ' || *from == '\t' || *from == '\n' || *from == '\r' ||
                          *from == ',' || *from == ':')) {
      ++from;
    }
    m_prevEnd = m_last;
    return At(static_cast<std::size_t>(from - m_text.data()));
  }

  // Line and column of an offset; the text is walked forward only.
  Position At(std::size_t offset) {
    const char* target = m_text.data() + std::min(offset, m_text.size());
    if (target < m_scan) {
      // Only a parse error can look back; count afresh.
      m_scan = m_text.data();
      m_line = 1;
      m_lineStart = m_scan;
    }
    // A line ends with LF, CRLF or a CR alone.
    const char* end = m_text.data() + m_text.size();
    for (; m_scan < target; ++m_scan) {
      if (*m_scan == '\n' || (*m_scan == '\r' && (m_scan + 1 == end || m_scan[1] != '\n'))) {
        ++m_line;
        m_lineStart = m_scan + 1;
      }
    }
    return Position{m_line, static_cast<int>(target - m_lineStart) + 1};
  }

  bool Matches() const {
    if (m_frames.size() != m_seek.size()) return false;
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
      const Frame& f = m_frames[i];
      if (f.array ? std::to_string(f.index) != m_seek[i] : f.key != m_seek[i]) return false;
    }
    return true;
  }

  // The pointer of the value that the first `depth` frames lead to.
  std::string PointerHere(std::size_t depth) const {
    std::string p;
    for (std::size_t i = 0; i < depth; ++i) {
      const Frame& f = m_frames[i];
      p = f.array ? PointerAppend(p, f.index) : PointerAppend(p, f.key);
    }
    return p;
  }

  // The value's own place: its start, and whether it is the one sought.
  bool Start(Position& at) {
    at = TokenStart();
    if (m_seeking && !m_frames.empty() && m_frames.back().array && Matches()) {
      m_found = at;
      return false;
    }
    if (m_seeking && m_seek.empty()) {
      m_found = at;
      return false;
    }
    return true;
  }

  bool Value(Json v) {
    Position at;
    if (!Start(at)) return false;
    if (m_build != nullptr) Insert(std::move(v));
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
    Frame f;
    f.array = array;
    m_frames.push_back(f);
    // The first element of an array is at index 0: Advance runs after each.
    if (array) m_frames.back().index = 0;
    return true;
  }

  bool Close() {
    m_prevEnd = m_last;
    m_frames.pop_back();
    if (m_build != nullptr) m_stack.pop_back();
    Advance();
    return true;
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
  std::vector<Frame> m_frames;
  const char* m_last = nullptr;     // the last character the parser read
  const char* m_prevEnd = nullptr;  // m_last when the previous event ended
  const char* m_scan;
  const char* m_lineStart = nullptr;
  int m_line = 1;
  bool m_seeking = false;
  std::vector<std::string> m_seek;
  Position m_found;
  JsonError m_error;

 public:
  const char** LastSlot() { return &m_last; }
  Position PositionOf(std::size_t offset) { return At(offset); }
  void Init() { m_lineStart = m_text.data(); }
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

bool Run(std::string_view text, Tracker& tracker) {
  tracker.Init();
  TrackingIterator first{text.data(), tracker.LastSlot()};
  TrackingIterator last{text.data() + text.size(), tracker.LastSlot()};
  return Json::sax_parse(first, last, &tracker);
}

}  // namespace

bool ParseJson(std::string_view text, Json& out, JsonError& error, std::size_t maxDepth) {
  out = Json();
  Tracker tracker(text, &out, maxDepth);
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
    place.Init();
    error = JsonError{place.PositionOf(nul), std::string(),
                      "syntax error after the document - unexpected NUL byte; expected end of "
                      "input"};
    out = Json();
    return false;
  }
  return true;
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
