/*
 * Runs scenarios and rewrites the expectations in their JSON text so that they say what each step
 * gave, copying the text around them unchanged. UpdateFiles drives it: PlanUpdate turns a run into
 * new expectations (Gave) and a list of differences (Diff), SpliceExpectations puts the changed
 * ones into the text, and ReplaceFile writes the result. A step without differences, or one marked
 * to be left alone, keeps its text as it stands. The text helpers scan without validating, so they
 * need JSON that the reader has accepted and places that belong to that same text. One file that
 * cannot be prepared stops the writing of them all.
 */
#include "Update.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <system_error>
#include <unordered_map>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "Command.h"
#include "ScenarioReader.h"
#include "Text.h"

namespace qorksrx {
namespace sim {

namespace {

// ---- what each step gave, against what it expects

// A step's outcome as an expectation: the result, and each part that the
// world can compare or that the old expectation gave (a tester's
// `"sets": {}` in a world without sets stays).
Expect Gave(const StepOutcome& got, const RunOutcome& run, const Expect* old) {
  Expect x;
  // Either `exception` or `result` is set, and ResultOf and ExpectJson rely on it: they
  // dereference `result` whenever `exception` is false.
  if (got.exception) {
    x.exception = true;
  } else {
    x.result = got.result;
  }
  // A list that is present but empty says that no set was touched, while an absent one says
  // nothing about sets. A step that touched none of the reported sets therefore still gets an
  // empty list here.
  if (!got.sets.empty() || (old != nullptr && old->sets)) {
    x.sets.emplace();
    for (const SetOutcome& s : got.sets) {
      if (!s.Touched()) continue;
      SetExpect e;
      e.id = s.id;
      e.received = s.received;
      e.emptied = s.emptied;
      e.dispatched = s.dispatched;
      x.sets->push_back(std::move(e));
    }
  }
  // The run's count decides, not the step's own calls: in a run with content highlighters a step
  // that called none of them gets an empty list, which states that there were no calls.
  if (run.contentHighlighters != 0 || (old != nullptr && old->contentCalls)) {
    x.contentCalls.emplace();
    for (const CallsOutcome& c : got.contentCalls) {
      if (c.content.empty()) continue;
      CallsExpect e;
      e.id = c.id;
      e.content = c.content;
      x.contentCalls->push_back(std::move(e));
    }
  }
  if (run.xManagers != 0 || (old != nullptr && old->xManagerCalls)) {
    x.xManagerCalls.emplace();
    for (const CallsOutcome& c : got.xManagerCalls) {
      if (c.xPaths.empty()) continue;
      CallsExpect e;
      e.id = c.id;
      e.xPaths = c.xPaths;
      x.xManagerCalls->push_back(std::move(e));
    }
  }
  return x;
}

// "[a, b, c]"; a long list by its first entries and its length.
constexpr std::size_t kListed = 4;

// At most kListed entries are shown: six items a to f give "[a, b, c, d, ... 6 in all]", four give
// "[a, b, c, d]" and none give "[]". `text` must return a std::string, since the separator before
// it is a plain character pointer.
template <class T, class Text>
std::string Listed(const std::vector<T>& items, Text text) {
  std::string out = "[";
  const std::size_t shown = std::min(items.size(), kListed);
  for (std::size_t i = 0; i < shown; ++i) out += (i ? ", " : "") + text(items[i]);
  if (shown < items.size()) out += ", ... " + std::to_string(items.size()) + " in all";
  return out + "]";
}

// Calls the template above, which takes two arguments, so this overload does not call itself.
std::string Listed(const std::vector<std::string>& items) {
  return Listed(items, [](const std::string& s) { return s; });
}

std::string ReceivedListText(const std::vector<ReceivedExpect>& received) {
  return Listed(received, ReceivedText);
}

std::string SetText(const SetExpect& s) {
  std::string out;
  if (!s.received.empty()) out = "received " + ReceivedListText(s.received);
  // The parentheses around the right-hand sum make it a std::string first; without them two
  // character pointers would be added, which does not compile.
  if (s.emptied != 0) out += (out.empty() ? "" : ", ") + ("emptied " + std::to_string(s.emptied));
  if (s.dispatched != 0) {
    out += (out.empty() ? "" : ", ") + ("dispatched " + std::to_string(s.dispatched));
  }
  return out.empty() ? "untouched" : out;
}

// An entry that names a set but says nothing of it means the same as no entry, so Diff drops such
// entries from the old side before it compares.
bool Untouched(const SetExpect& s) {
  return s.received.empty() && s.emptied == 0 && s.dispatched == 0;
}

// Empty when both sides are equal, which Diff takes as no change. The whole received lists are
// compared, although the text shows only the first few entries of each.
std::string SetDifference(const SetExpect& was, const SetExpect& now) {
  std::string out;
  auto add = [&out](const std::string& part) { out += (out.empty() ? "" : "; ") + part; };
  if (was.received != now.received) {
    add("received " + ReceivedListText(was.received) + " -> " + ReceivedListText(now.received));
  }
  if (was.emptied != now.emptied) {
    add("emptied " + std::to_string(was.emptied) + " -> " + std::to_string(now.emptied));
  }
  if (was.dispatched != now.dispatched) {
    add("dispatched " + std::to_string(was.dispatched) + " -> " + std::to_string(now.dispatched));
  }
  return out;
}

std::string ContentCallsText(const CallsExpect& c) {
  return Listed(c.content, [](const ContentExpect& call) {
    return "HighlightContent(" + Listed(call.components) + ", scope " + std::to_string(call.scope) +
           ", select " + (call.select ? "true" : "false") + ")";
  });
}

std::string XManagerCallsText(const CallsExpect& c) {
  return Listed(c.xPaths, [](const std::vector<std::vector<std::string>>& call) {
    return "HighlightPLMIDPaths(" +
           Listed(call, [](const std::vector<std::string>& path) { return Listed(path); }) + ")";
  });
}

// Needs an expectation with an exception or a result; Diff calls it for an old one only after
// checking that it has either.
std::string ResultOf(const Expect& x) {
  return x.exception ? std::string("exception") : ResultText(*x.result);
}

void Note(std::vector<ExpectChange>& out, ExpectChange::Kind kind, std::string pointer,
          std::string was, std::string now) {
  out.push_back(ExpectChange{kind, std::move(pointer), std::move(was), std::move(now)});
}

// The differences of one list of calls by object, an object left out
// standing for one that received none.
template <class Same, class Text>
void DiffCalls(const std::string& pointer, const std::optional<std::vector<CallsExpect>>* was,
               const std::vector<CallsExpect>& now, Same same, Text text,
               std::vector<ExpectChange>& out) {
  // `was` is null when the step has no expectation at all, and points to an empty optional when
  // the expectation lacks this list. In both cases the whole list is new. An empty new list is
  // noted as "none", because without any change the step would not be rewritten and the list would
  // never reach the file.
  if (was == nullptr || !*was) {
    if (now.empty()) Note(out, ExpectChange::Added, pointer, "", "none");
    for (const CallsExpect& c : now) {
      Note(out, ExpectChange::Added, PointerAppend(pointer, c.id), "", text(c));
    }
    return;
  }
  // The old entries still waiting for a match, by object id. The pointers lead into `**was`, which
  // must stay unmodified until the end. Entries without calls are left out, since they say the
  // same as a missing entry.
  std::unordered_map<std::string, const CallsExpect*> old;
  for (const CallsExpect& c : **was) {
    if (!c.content.empty() || !c.xPaths.empty()) old[c.id] = &c;
  }
  for (const CallsExpect& c : now) {
    auto it = old.find(c.id);
    if (it == old.end()) {
      Note(out, ExpectChange::Added, PointerAppend(pointer, c.id), "", text(c));
      continue;
    }
    if (!same(*it->second, c)) {
      Note(out, ExpectChange::Changed, PointerAppend(pointer, c.id), text(*it->second), text(c));
    }
    // What was matched leaves the map, so after this loop it holds just the objects that no longer
    // receive calls.
    old.erase(it);
  }
  // Walks the old list instead of the map, so that removals are reported in the order of the
  // expectation and not in the arbitrary order of the hash table.
  for (const CallsExpect& c : **was) {
    if (old.count(c.id) != 0) {
      Note(out, ExpectChange::Removed, PointerAppend(pointer, c.id), text(c), "none");
    }
  }
}

// Compares by meaning, not by text: an old expectation that is laid out differently or lists
// untouched sets gives no changes, and the step's text then stays as it is. `was` is null for a
// step without an expectation.
std::vector<ExpectChange> Diff(const std::string& step, const Expect* was, const Expect& now) {
  std::vector<ExpectChange> out;
  const std::string base = step + "/expect";
  // An expectation may give sets or calls without a result; the result then counts as added, not
  // changed.
  const bool hadResult = was != nullptr && (was->result || was->exception);
  if (!hadResult) {
    Note(out, ExpectChange::Added, base + "/result", "", ResultOf(now));
  } else if (was->exception != now.exception || was->result != now.result) {
    Note(out, ExpectChange::Changed, base + "/result", ResultOf(*was), ResultOf(now));
  }
  // Only the parts of `now` are looked at. Nothing of the old expectation is missed, as Gave fills
  // in each part that the old one gave.
  if (now.sets) {
    const std::string p = base + "/sets";
    if (was == nullptr || !was->sets) {
      if (now.sets->empty()) Note(out, ExpectChange::Added, p, "", "none touched");
      for (const SetExpect& s : *now.sets) {
        Note(out, ExpectChange::Added, PointerAppend(p, s.id), "", SetText(s));
      }
    } else {
      // Works as in DiffCalls: matched sets are erased, and what is left was touched before and is
      // not any more.
      std::unordered_map<std::string, const SetExpect*> old;
      for (const SetExpect& s : *was->sets) {
        if (!Untouched(s)) old[s.id] = &s;
      }
      for (const SetExpect& s : *now.sets) {
        auto it = old.find(s.id);
        if (it == old.end()) {
          Note(out, ExpectChange::Added, PointerAppend(p, s.id), "", SetText(s));
          continue;
        }
        const std::string difference = SetDifference(*it->second, s);
        if (!difference.empty()) {
          Note(out, ExpectChange::Changed, PointerAppend(p, s.id), "", difference);
        }
        old.erase(it);
      }
      for (const SetExpect& s : *was->sets) {
        if (old.count(s.id) != 0) {
          Note(out, ExpectChange::Removed, PointerAppend(p, s.id), SetText(s), "untouched");
        }
      }
    }
  }
  if (now.contentCalls) {
    DiffCalls(
        base + "/contentCalls", was != nullptr ? &was->contentCalls : nullptr, *now.contentCalls,
        [](const CallsExpect& a, const CallsExpect& b) { return a.content == b.content; },
        ContentCallsText, out);
  }
  if (now.xManagerCalls) {
    DiffCalls(
        base + "/xManagerCalls", was != nullptr ? &was->xManagerCalls : nullptr, *now.xManagerCalls,
        [](const CallsExpect& a, const CallsExpect& b) { return a.xPaths == b.xPaths; },
        XManagerCallsText, out);
  }
  return out;
}

// ---- the text

// How the file is laid out, for the text put into it.
struct Layout {
  std::string newline = "\n";
  std::string unit = "  ";  // one level of indentation
  // Lines are kept within this many columns where they can be; a file
  // written on one line stays on one line.
  std::size_t width = 120;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where each line starts: a line ends with LF, CRLF or a CR alone, as the
// reader counts them.
std::vector<std::size_t> LineStarts(std::string_view text) {
  // The first line starts at 0 even in an empty text. In "a\r\nb" the CR is passed over because an
  // LF follows, and the LF adds 3, giving {0, 3}; "a\rb" gives {0, 2}. A text that ends in a line
  // break gets a last start equal to its size.
  std::vector<std::size_t> starts = {0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      starts.push_back(i + 1);
    }
  }
  return starts;
}

Layout LayoutOf(std::string_view text, const std::vector<std::size_t>& starts) {
  Layout l;
  // One CRLF anywhere is enough to choose CRLF; a CR alone is chosen only when the text holds no
  // LF at all.
  if (text.find("\r\n") != std::string_view::npos) {
    l.newline = "\r\n";
  } else if (text.find('\n') == std::string_view::npos &&
             text.find('\r') != std::string_view::npos) {
    l.newline = "\r";
  }
  // Without any line break the width becomes the largest value, which Pretty checks for by name as
  // the sign never to break a line.
  if (starts.size() == 1) l.width = std::numeric_limits<std::size_t>::max();
  // The step from one line's indentation to the next one's that the file
  // takes most often (the smaller of two as common): an alignment under a
  // member name now and then is no level.
  std::map<std::size_t, std::size_t> steps;
  std::size_t previous = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    std::size_t at = starts[i];
    // The first line that starts with a tab settles the unit, whatever the lines before it used.
    if (at < text.size() && text[at] == '\t') {
      l.unit = "\t";
      return l;
    }
    while (at < text.size() && text[at] == ' ') ++at;
    if (at == text.size() || text[at] == '\n' || text[at] == '\r') continue;  // blank
    const std::size_t indent = at - starts[i];
    // Only steps inwards count, since a line may close several levels at once. Indents 0, 2, 4, 4,
    // 2, 4 give the steps 2, 2 and 2, so the unit becomes two spaces.
    if (indent > previous) ++steps[indent - previous];
    previous = indent;
  }
  std::size_t step = 0;
  std::size_t most = 0;
  for (const auto& [size, count] : steps) {
    // The map runs from small to large, so the strict comparison keeps the smaller step of two
    // that are equally common.
    if (count > most) {
      step = size;
      most = count;
    }
  }
  // Capped at eight spaces. A text without any indented line keeps the default unit.
  if (step != 0) l.unit = std::string(std::min<std::size_t>(step, 8), ' ');
  return l;
}

// Skipping over JSON text that the reader has accepted.
std::size_t SkipSpace(std::string_view text, std::size_t i) {
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i;
}

std::size_t SkipString(std::string_view text, std::size_t i) {
  for (++i; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] == '\\') ++i;
  }
  return i + 1;
}

// Returns the offset just past the value at `i`. Numbers, true, false and null run up to white
// space, a comma or a closing bracket.
std::size_t SkipValue(std::string_view text, std::size_t i) {
  if (i >= text.size()) return i;
  if (text[i] == '"') return SkipString(text, i);
  if (text[i] != '{' && text[i] != '[') {
    while (i < text.size() && !IsSpace(text[i]) && text[i] != ',' && text[i] != '}' &&
           text[i] != ']') {
      ++i;
    }
    return i;
  }
  std::size_t depth = 0;
  while (i < text.size()) {
    const char c = text[i];
    // Strings are skipped whole, so brackets inside them do not count towards the depth.
    if (c == '"') {
      i = SkipString(text, i);
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    // The loop starts at an opening bracket, so `depth` is at least 1 at the first closing one and
    // cannot wrap below zero. In `[1, {"a": 2}]` it goes 1, 2, 1, 0 and the scan ends after the
    // last bracket.
    if ((c == '}' || c == ']') && --depth == 0) return i + 1;
    ++i;
  }
  return i;
}

// A value in one line: `{"a": 1, "b": [2, 3]}`.
std::string Flat(const Json& v) {
  if (!v.is_structured()) return v.dump();
  const bool object = v.is_object();
  std::string out = object ? "{" : "[";
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    out += first ? "" : ", ";
    first = false;
    // The key goes through Json to get its quotes and escapes.
    if (object) out += Json(it.key()).dump() + ": ";
    out += Flat(it.value());
  }
  return out + (object ? "}" : "]");
}

// `v` starting at `column` of a line indented by `indent`: on one line when
// it fits (with `tail` characters after it), else each member or element on
// a line of its own, one level deeper.
void Pretty(const Json& v, std::size_t column, const std::string& indent, std::size_t tail,
            const Layout& l, std::string& out) {
  const std::string flat = Flat(v);
  // Sizes are counted in bytes. At column 14 a value of 105 bytes with a tail of 1 makes 120 and
  // still fits a width of 120; one byte more breaks it. An empty object or array is never broken.
  if (!v.is_structured() || v.empty() || l.width == std::numeric_limits<std::size_t>::max() ||
      column + flat.size() + tail <= l.width) {
    out += flat;
    return;
  }
  const bool object = v.is_object();
  const std::string inner = indent + l.unit;
  out += object ? "{" : "[";
  std::size_t left = v.size();
  for (auto it = v.begin(); it != v.end(); ++it) {
    --left;
    out += l.newline + inner;
    std::size_t at = inner.size();
    if (object) {
      const std::string key = Json(it.key()).dump() + ": ";
      out += key;
      at += key.size();
    }
    // Each member is tried on one line again at its new column, so only those too long for it
    // break further. The tail is the comma that follows all but the last.
    Pretty(it.value(), at, inner, left == 0 ? 0 : 1, l, out);
    if (left != 0) out += ",";
  }
  out += l.newline + indent + (object ? "}" : "]");
}

// An expectation in the file's form: the result by name, each set's
// received entries, emptied and dispatched (left out when none), the calls
// by object.
Json ExpectJson(const Expect& x) {
  // Empty parts that are present are written as `{}`, so that the file keeps the difference
  // between no calls and nothing said about calls.
  Json j = Json::object();
  j["result"] = x.exception ? std::string("exception") : ResultName(*x.result);
  if (x.sets) {
    Json sets = Json::object();
    for (const SetExpect& s : *x.sets) {
      Json set = Json::object();
      if (!s.received.empty()) set["received"] = ReceivedJson(s.received);
      if (s.emptied != 0) set["emptied"] = s.emptied;
      if (s.dispatched != 0) set["dispatched"] = s.dispatched;
      sets[s.id] = std::move(set);
    }
    j["sets"] = std::move(sets);
  }
  if (x.contentCalls) {
    Json calls = Json::object();
    for (const CallsExpect& c : *x.contentCalls) calls[c.id] = ContentCallsJson(c.content);
    j["contentCalls"] = std::move(calls);
  }
  if (x.xManagerCalls) {
    Json calls = Json::object();
    for (const CallsExpect& c : *x.xManagerCalls) calls[c.id] = XManagerCallsJson(c.xPaths);
    j["xManagerCalls"] = std::move(calls);
  }
  return j;
}

// Turns the reader's line and column places into offsets and answers questions about the line
// around an offset. It holds a view, so the characters must outlive it.
class Text {
 public:
  explicit Text(std::string_view text) : m_text(text), m_starts(LineStarts(text)) {}

  const std::vector<std::size_t>& Starts() const { return m_starts; }

  // The offset of a place; npos for one outside the text.
  std::size_t Offset(Position at) const {
    if (at.line < 1 || static_cast<std::size_t>(at.line) > m_starts.size() || at.column < 1) {
      return std::string_view::npos;
    }
    const std::size_t offset =
        m_starts[static_cast<std::size_t>(at.line) - 1] + static_cast<std::size_t>(at.column) - 1;
    return offset < m_text.size() ? offset : std::string_view::npos;
  }

  std::size_t LineStart(std::size_t offset) const {
    // The starts are sorted and begin with 0, so there is always one at or before `offset`. With
    // starts 0, 10 and 25, offset 10 finds 25 as the first greater one and steps back to 10.
    return *(std::upper_bound(m_starts.begin(), m_starts.end(), offset) - 1);
  }

  // The white space that starts the line of `offset`.
  std::string Indent(std::size_t offset) const {
    const std::size_t start = LineStart(offset);
    std::size_t end = start;
    while (end < m_text.size() && (m_text[end] == ' ' || m_text[end] == '\t')) ++end;
    return std::string(m_text.substr(start, end - start));
  }

  // Whether only white space comes before `offset` on its line.
  bool StartsLine(std::size_t offset) const {
    for (std::size_t i = LineStart(offset); i < offset; ++i) {
      if (m_text[i] != ' ' && m_text[i] != '\t') return false;
    }
    return true;
  }

 private:
  std::string_view m_text;
  std::vector<std::size_t> m_starts;
};

// Where the members of the object at `open` start, and where the last one
// ends.
struct Members {
  std::vector<std::size_t> keys;
  std::size_t end = 0;  // just after the last member's value
};

// `open` must be the offset of the opening brace. Nested members are not listed, because SkipValue
// passes over each value whole.
Members MembersOf(std::string_view text, std::size_t open) {
  Members m;
  std::size_t i = SkipSpace(text, open + 1);
  m.end = open + 1;
  while (i < text.size() && text[i] == '"') {
    m.keys.push_back(i);
    i = SkipSpace(text, SkipString(text, i));
    if (i < text.size() && text[i] == ':') ++i;
    i = SkipValue(text, SkipSpace(text, i));
    // Taken before the white space and comma are skipped, so that text inserted at `end` directly
    // follows the last value.
    m.end = i;
    i = SkipSpace(text, i);
    if (i < text.size() && text[i] == ',') i = SkipSpace(text, i + 1);
  }
  return m;
}

// Counts from 1: index 2 with the title "Open" gives "step 3 (Open)".
std::string StepName(const Scenario& scenario, std::size_t i) {
  const std::string& title = scenario.steps[i].title;
  return "step " + std::to_string(i + 1) + (title.empty() ? "" : " (" + title + ")");
}

// "qorksrx-sim:FILE:LINE:COLUMN: POINTER", the place of `pointer` in the
// file whose places these are.
std::string PlaceIn(const std::string& file, const Places& places, const std::string& pointer) {
  return FormatPlace(kProgram, file, places.Of(pointer), pointer);
}

const char* KindWord(ExpectChange::Kind kind) {
  switch (kind) {
    case ExpectChange::Added:
      return "added";
    case ExpectChange::Removed:
      return "removed";
    case ExpectChange::Changed:
      return "changed";
  }
  return "";
}

}  // namespace

std::size_t UpdatePlan::Changed() const {
  std::size_t n = 0;
  // A step counts in Changed or in LeftAlone but not in both, so UpdateFiles can subtract the two
  // from the number of steps without going below zero.
  for (const StepUpdate& s : steps) n += !s.leftAlone && !s.changes.empty() ? 1 : 0;
  return n;
}

std::size_t UpdatePlan::LeftAlone() const {
  std::size_t n = 0;
  for (const StepUpdate& s : steps) n += s.leftAlone ? 1 : 0;
  return n;
}

UpdatePlan PlanUpdate(const Scenario& scenario, const RunOutcome& run) {
  UpdatePlan plan;
  plan.steps.resize(scenario.steps.size());
  // The bound on both lists matters when the run has fewer steps than the scenario: the steps
  // beyond it get no changes, so their text stays.
  for (std::size_t i = 0; i < scenario.steps.size() && i < run.steps.size(); ++i) {
    const StepSpec& step = scenario.steps[i];
    StepUpdate& u = plan.steps[i];
    if (!step.update) {
      u.leftAlone = true;
      continue;
    }
    const Expect* old = step.expect ? &*step.expect : nullptr;
    u.gave = Gave(run.steps[i], run, old);
    u.changes = Diff(step.pointer, old, u.gave);
  }
  return plan;
}

// `places` must come from reading this very `text`, and the steps must follow each other in it,
// because the text between two splices is copied from `copied` forwards. On false, `problem` names
// the pointer that failed and `out` may hold an unfinished text.
bool SpliceExpectations(std::string_view text, const Scenario& scenario, const Places& places,
                        const UpdatePlan& plan, std::string& out, std::string& problem) {
  const Text t(text);
  const Layout layout = LayoutOf(text, t.Starts());
  out.clear();
  out.reserve(text.size() + text.size() / 8);
  std::size_t copied = 0;
  for (std::size_t i = 0; i < plan.steps.size() && i < scenario.steps.size(); ++i) {
    const StepUpdate& u = plan.steps[i];
    if (u.leftAlone || u.changes.empty()) continue;
    const StepSpec& step = scenario.steps[i];
    const Json value = ExpectJson(u.gave);
    std::size_t from = 0;
    std::size_t to = 0;
    std::string put;
    if (step.expect) {
      // The member's value goes; its name and what surrounds it stay.
      const std::size_t key = t.Offset(places.Of(step.expect->pointer));
      std::size_t colon =
          key == std::string_view::npos ? key : SkipSpace(text, SkipString(text, key));
      // Checks that a quoted name and a colon really are at the place before anything is cut, so
      // that places which do not fit the text give an error and not a damaged file.
      if (key == std::string_view::npos || text[key] != '"' || colon >= text.size() ||
          text[colon] != ':') {
        problem = step.expect->pointer + ": not where it was read";
        return false;
      }
      from = SkipSpace(text, colon + 1);
      to = SkipValue(text, from);
      Pretty(value, from - t.LineStart(from), t.Indent(from), 0, layout, put);
    } else {
      const std::size_t open = t.Offset(places.Of(step.pointer));
      if (open == std::string_view::npos || text[open] != '{') {
        problem = step.pointer + ": not where it was read";
        return false;
      }
      const Members m = MembersOf(text, open);
      // An empty range: the new member is inserted and nothing is removed.
      from = to = m.end;
      // A member on a line of its own: "expect" on a line of its own below
      // the last one, as indented as the last such member. Else on the line
      // where the step's members end.
      std::size_t own = std::string_view::npos;
      // Ends with the last member that begins its line; members sharing a line with an earlier one
      // are passed over.
      for (std::size_t key : m.keys) own = t.StartsLine(key) && key != open ? key : own;
      if (own != std::string_view::npos && t.LineStart(own) != t.LineStart(open)) {
        const std::string indent = t.Indent(own);
        put = "," + layout.newline + indent + "\"expect\": ";
        // The 10 is the length of `"expect": ` with its quotes, colon and space.
        Pretty(value, indent.size() + 10, indent, 0, layout, put);
      } else {
        put = ", \"expect\": ";
        // The column counts what is already in `put`, and the tail of 1 keeps room for the step's
        // closing brace.
        Pretty(value, from - t.LineStart(from) + put.size(), t.Indent(from), 1, layout, put);
      }
    }
    out.append(text.substr(copied, from - copied));
    out += put;
    copied = to;
  }
  // With no step to change this copies the whole text as it is.
  out.append(text.substr(copied));
  return true;
}

// The new text goes into a temporary file beside the target, which is then renamed over it, so a
// failure up to then leaves the old content in place. The file must exist already, since its
// permissions are carried over.
bool ReplaceFile(const std::string& file, std::string_view text, std::string& reason) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(file);
  // A link is followed first; renaming over the link itself would replace it with a plain file and
  // leave the file it leads to unchanged.
  if (fs::is_symlink(target, ec)) {
    target = fs::canonical(target, ec);
    if (ec) {
      reason = ec.message();
      return false;
    }
  }
#if !defined(_WIN32)
  struct stat st {};
  if (stat(target.c_str(), &st) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  // In the target's own directory, because a rename cannot cross file systems.
  const std::string temp =
      (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
  // mkstemp writes the chosen name over the X characters, so it needs a writable buffer that ends
  // in a null character.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  // The error number is passed by value, so close and unlink may change errno without spoiling the
  // reason.
  const auto fail = [&](int e) {
    if (fd >= 0) close(fd);
    unlink(name.data());
    reason = std::strerror(e);
    return false;
  };
  // mkstemp creates the file for its owner alone; without this the updated file would lose the
  // access that others had.
  if (fchmod(fd, st.st_mode & 07777) != 0) return fail(errno);
  // The owner too, where this process may give it.
  const int owned = fchown(fd, st.st_uid, st.st_gid);
  (void)owned;
  // write may take only part of the data, so the loop goes on from what was taken, and it retries
  // a call that a signal interrupted.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the new name on
  // a file without its content.
  if (fsync(fd) != 0) return fail(errno);
  const int closed = close(fd);
  // Cleared before the result is checked, so that `fail` does not close the descriptor a second
  // time.
  fd = -1;
  if (closed != 0) return fail(errno);
  if (std::rename(name.data(), target.c_str()) != 0) return fail(errno);
  return true;
#else
  fs::path temp = target;
  temp += ".update-tmp";
  {
    std::ofstream o(temp, std::ios::binary | std::ios::trunc);
    o.write(text.data(), static_cast<std::streamsize>(text.size()));
    o.close();
    // Checked after close, so that an error in writing out the last buffered data is seen too.
    if (!o) {
      fs::remove(temp, ec);
      reason = "cannot write " + temp.string();
      return false;
    }
  }
  fs::permissions(temp, fs::status(target, ec).permissions(), ec);
  fs::rename(temp, target, ec);
  if (ec) {
    // A separate error code, so that removing the temporary file does not overwrite the reason of
    // the failed rename.
    std::error_code ignored;
    fs::remove(temp, ignored);
    reason = ec.message();
    return false;
  }
  return true;
#endif
}

// `doing` names the work in hand and keeps its last value if something throws, so the caller can
// say where it stopped. With `dryRun` the same checks, report and exit status are made, and only
// the writing is left out.
int UpdateFiles(const std::vector<UpdateInput>& inputs, const RunOptions& options, bool dryRun,
                std::ostream& out, std::ostream& err, std::string& doing) {
  struct Prepared {
    RunOutcome run;
    UpdatePlan plan;
    std::string text;  // the updated file, when a step changed
    Scenario updated;  // read from it
    Places places;
  };
  // Every file is run and its new text made, and read again, before any
  // is written.
  std::vector<Prepared> prepared(inputs.size());
  bool bad = false;
  for (std::size_t f = 0; f < inputs.size(); ++f) {
    const UpdateInput& in = inputs[f];
    Prepared& p = prepared[f];
    doing = "running " + Shown(in.file);
    RunOptions o = options;
    o.dropObjects = &in.scenario->objects;
    p.run = RunScenario(*in.scenario, o);
    p.plan = PlanUpdate(*in.scenario, p.run);
    if (p.plan.Changed() == 0) continue;
    doing = "updating " + Shown(in.file);
    std::string problem;
    if (!SpliceExpectations(*in.text, *in.scenario, *in.places, p.plan, p.text, problem)) {
      Line(err, std::string(kProgram) + ":" + in.file + ": cannot update: " + problem);
      bad = true;
      continue;
    }
    // Frees the old text, since the new one is now in `p.text`. The caller finds its string empty
    // afterwards.
    std::string().swap(*in.text);
    // The new text must read, and say what the steps gave.
    ReadError error;
    ReadExtras extras;
    extras.places = &p.places;
    if (!ReadScenario(p.text, p.updated, error, extras)) {
      Line(err, std::string(kProgram) + ":" + in.file + ": cannot update: the updated file " +
                    "would not read: " + FormatError(kProgram, in.file, error));
      bad = true;
      continue;
    }
    for (const Mismatch& m : Compare(p.updated, p.run)) {
      // Steps left alone kept their old expectations, which may well differ from the run; that is
      // reported below and does not prevent the update.
      if (m.step >= p.plan.steps.size() || p.plan.steps[m.step].leftAlone) continue;
      Line(err, std::string(kProgram) + ":" + in.file +
                    ": cannot update: " + StepName(p.updated, m.step) +
                    " gave what no expectation can say: " + m.message);
      bad = true;
    }
  }
  if (bad) return kExitBadInput;

  int status = kExitOk;
  for (std::size_t f = 0; f < inputs.size(); ++f) {
    const UpdateInput& in = inputs[f];
    Prepared& p = prepared[f];
    const bool changed = p.plan.Changed() != 0;
    const Scenario& now = changed ? p.updated : *in.scenario;
    // New text can move the lines after it, so a changed file is reported with the places of the
    // updated text, not those first read.
    const Places& places = changed ? p.places : *in.places;
    errno = 0;
    Line(out, in.file);
    for (std::size_t i = 0; i < p.plan.steps.size(); ++i) {
      const StepUpdate& u = p.plan.steps[i];
      if (u.leftAlone) {
        Line(out, "  " + StepName(now, i) + ": left alone (\"update\": false)");
        continue;
      }
      if (u.changes.empty()) continue;
      Line(out, "  " + StepName(now, i) + ":");
      for (const ExpectChange& c : u.changes) {
        // What an entry said is empty where it said nothing, or where its
        // change says both sides.
        Line(out, std::string("    ") + KindWord(c.kind) + " " + c.pointer + ": " +
                      (c.was.empty() ? c.now : c.was + " -> " + c.now));
      }
    }
    // What `test` would still find in the file.
    const Verdict v = Judge(now, p.run);
    for (const Mismatch& m : v.mismatches) {
      Line(out, PlaceIn(in.file, places, m.pointer) + ": " + m.message);
    }
    for (std::size_t i = 0; i < p.run.steps.size(); ++i) {
      for (const std::string& line : p.run.steps[i].audit) {
        Line(out, PlaceIn(in.file, places, now.steps[i].pointer) + ": audit: " + line);
      }
    }
    if (changed && !dryRun) {
      doing = "writing " + Shown(in.file);
      std::string reason;
      if (!ReplaceFile(in.path, p.text, reason)) {
        out.flush();
        Line(err, std::string(kProgram) + ":" + in.file +
                      ": cannot write the updated file: " + reason + " (the file is as it was)");
        // Files handled earlier in this loop stay updated, and the later ones are not touched.
        return kExitBadInput;
      }
    }
    const std::size_t steps = p.plan.steps.size();
    const std::size_t left = p.plan.LeftAlone();
    const std::size_t changedSteps = p.plan.Changed();
    std::string summary = !changed ? "UNCHANGED " : dryRun ? "WOULD UPDATE " : "UPDATED ";
    summary += in.file + ": " + std::to_string(steps) + " step(s), " +
               std::to_string(changedSteps) + " changed";
    // Of 5 steps with 1 left alone and 2 changed, 5 - 1 - 2 = 2 are unchanged: "5 step(s), 2
    // changed, 2 unchanged, 1 left alone".
    if (steps - left - changedSteps != 0) {
      summary += ", " + std::to_string(steps - left - changedSteps) + " unchanged";
    }
    if (left != 0) summary += ", " + std::to_string(left) + " left alone";
    if (!v.auditClean) {
      summary += ", audit problems";
    } else if (v.kind != Verdict::Pass) {
      summary += std::string(", test would give ") + VerdictName(v.kind);
    }
    Line(out, summary);
    // An audit problem outranks a mismatch in whichever order the files come: it overwrites the
    // status, while a mismatch is set only over kExitOk.
    if (!v.auditClean) {
      status = kExitAudit;
    } else if (v.kind != Verdict::Pass && status == kExitOk) {
      status = kExitMismatch;
    }
    // Checked once for each file, so output that fails stops the run before the next file is
    // written.
    if (!Flushed(out, err)) return kExitBadInput;
  }
  return status;
}

}  // namespace sim
}  // namespace qorksrx
