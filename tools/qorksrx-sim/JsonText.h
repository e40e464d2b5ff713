// JSON text with positions: parsing that reports where a syntax error or a
// repeated member name is, a part of the document at a time if need be, and
// finding again where the value at a JSON pointer starts, for messages about
// a document that has been read (from its text, or from the places recorded
// while it was read).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Scenario.h"

namespace qorksrx {
namespace sim {

using Json = nlohmann::ordered_json;

struct JsonError {
  Position position;
  std::string pointer;  // JSON pointer of the place, when known
  std::string message;
};

// Where a value lies in the text: bytes [begin, end).
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// One step on the way from the root of what is parsed to a value: an
// element of an array or a member of an object.
struct PathStep {
  bool array = false;
  std::size_t index = 0;  // an array's current element
  std::string key;        // an object's current member
};

// Places in a document, found again once its text is gone: each recorded as
// Locate would find it, in a few bytes. A place is recorded under the part
// of the document being parsed ("" for the whole, or an element such as
// "/steps/12") and its pointer within that part; the pointers within parts
// repeat from one part to the next and are kept once.
class Places {
 public:
  // What to record of a value, chosen by the way there.
  enum Record { No, Place, Entry };
  using Chooser = std::function<Record(const std::vector<PathStep>&)>;

  // The part of the document whose places follow.
  void Part(const std::string& pointer);
  // A value or member at `pointer` within the part; an element of the array
  // at `array` within the part.
  void Add(const std::string& pointer, Position at);
  void AddEntry(const std::string& array, std::size_t index, Position at);
  // Once every place is recorded: makes them ready for Of.
  void Finish();
  // {0, 0} for a place not recorded.
  Position Of(const std::string& pointer) const;

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  struct Key {
    std::uint32_t prefix;  // the part's pointer, without a final index
    std::uint32_t index;   // the part's final index, if any
    std::uint32_t name;    // the pointer within the part
    std::uint32_t entry;   // the element of the array at `name`, if any
    bool operator<(const Key& o) const;
  };
  struct Recorded {
    Key key;
    Position at;
  };
  std::uint32_t Intern(const std::string& name);
  bool Known(const std::string& name, std::uint32_t& id) const;
  bool Find(const Key& key, Position& at) const;

  std::unordered_map<std::string, std::uint32_t> m_names;
  std::vector<Recorded> m_recorded;
  std::uint32_t m_prefix = kNone;
  std::uint32_t m_index = kNone;
};

// Parses `text` into `out`. A syntax error, a member name that appears twice
// in one object, a number beyond a double's range, arrays and objects nested
// more than `maxDepth` deep, or anything but white space after the document
// fills `error` and returns false. The depth is checked as the text is read,
// before any value is built: nothing deep is ever made. The elements of the
// arrays that are the root object's members named in `spanned` are not
// kept: those arrays are left empty in `out`, and `spans` (one list per
// name) says where each element lies, for a SpanParser to build it when it
// is wanted. Places that `choose` picks are added to `places`.
bool ParseOutline(std::string_view text, const std::vector<std::string>& spanned, Json& out,
                  std::vector<std::vector<Span>>& spans, JsonError& error, std::size_t maxDepth,
                  const Places::Chooser& choose = nullptr, Places* places = nullptr);

// Arrays whose elements a parse leaves unbuilt, by pointer: where each
// element lies.
using SpanMap = std::unordered_map<std::string, std::vector<Span>>;
// Chooses the arrays to leave unbuilt, by the way there.
using SpanChooser = std::function<bool(const std::vector<PathStep>&)>;

struct LineCursor;

// Builds the values at spans of a text that ParseOutline has accepted, one
// at a time; spans with places to record are taken in the order of the text.
class SpanParser {
 public:
  explicit SpanParser(std::string_view text);
  ~SpanParser();
  SpanParser(const SpanParser&) = delete;
  SpanParser& operator=(const SpanParser&) = delete;

  // The value at `span`; places under it that `choose` picks are added to
  // `places`, their pointers after `base`. The arrays that `leave` picks
  // and that hold more than a few elements are left empty, where each of
  // their elements lies going to `left`; shorter ones are built whole.
  Json Parse(Span span, const std::string& base = std::string(),
             const Places::Chooser& choose = nullptr, Places* places = nullptr,
             const SpanChooser& leave = nullptr, SpanMap* left = nullptr);

 private:
  std::string_view m_text;
  std::unique_ptr<LineCursor> m_cursor;
};

// Where the value at `pointer` starts in `text`; for a member of an object,
// where its name starts. Unknown: {0, 0}.
Position Locate(std::string_view text, const std::string& pointer);

// Appends a reference token to a JSON pointer, escaped.
std::string PointerAppend(const std::string& pointer, const std::string& token);
std::string PointerAppend(const std::string& pointer, std::size_t index);

}  // namespace sim
}  // namespace qorksrx
