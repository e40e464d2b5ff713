/*
 * Decodes UTF-8 and builds on it the text helpers for messages: escaping characters that would not
 * show, shortening long paths, and finding the known name that a misspelt one was probably meant
 * to be. NextCodePoint feeds all the code that works by character, while Distance, Lower and
 * ShortPath work on bytes. For a suggestion, DidYouMean first compares Skeleton forms, which rest
 * on Decomposed, and on a match lets LookAlikeDifference explain the difference from Clusters;
 * otherwise it falls back to edit distance. No function keeps state between calls.
 */
#include "Text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

#include "UnicodeTables.h"

namespace qorksrx {
namespace sim {

// Decodes the code point at `i` and moves `i` past it. The caller must ensure i < text.size().
// Malformed input gives kBadByte and moves one byte only, so loops always advance and decoding
// resumes at the very next byte.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) {
    ++i;
    return b;
  }
  std::size_t length = 0;
  char32_t c = 0;
  char32_t least = 0;
  if ((b & 0xE0) == 0xC0) {
    length = 2, c = b & 0x1F, least = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3, c = b & 0x0F, least = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4, c = b & 0x07, least = 0x10000;
  } else {
    ++i;
    return kBadByte;
  }
  // Checked before any continuation byte is read, so a sequence cut off by the end of the text
  // never reads past it.
  if (i + length > text.size()) {
    ++i;
    return kBadByte;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return kBadByte;
    }
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // `least` rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
  // Surrogates and values above 0x10FFFF are no characters either.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kBadByte;
  }
  i += length;
  return c;
}

namespace {

// The range of the sorted `table` that holds `c`, or null.
template <class Table>
const auto* RangeOf(const Table& table, char32_t c) {
  // Finds the first range starting after `c`; only the one before it can hold `c`. This needs
  // ranges sorted by `first` that do not overlap.
  const auto* it = std::upper_bound(std::begin(table), std::end(table), c,
                                    [](char32_t v, const auto& r) { return v < r.first; });
  return it != std::begin(table) && c <= std::prev(it)->last ? std::prev(it) : nullptr;
}

template <class Table>
bool InRanges(const Table& table, char32_t c) {
  return RangeOf(table, c) != nullptr;
}

// A code point not in the table has class 0, which Decomposed takes as the end of a run of marks.
std::uint8_t CombiningClass(char32_t c) {
  const auto* range = RangeOf(unicode::kCombiningClasses, c);
  return range != nullptr ? range->value : 0;
}

// Hangul syllables decompose by arithmetic, not by table.
constexpr char32_t kHangulFirst = 0xAC00, kHangulCount = 11172;
// kTrailBase lies one below the first trailing consonant, because trail index 0 means that the
// syllable has none.
constexpr char32_t kLeadBase = 0x1100, kVowelBase = 0x1161, kTrailBase = 0x11A7;
constexpr char32_t kVowels = 21, kTrails = 28;

// Appends the full decomposition of `c`, or `c` itself when it has none. For U+AC01, s is 1,
// giving 0x1100, 0x1161 and 0x11A8. Table entries are expanded recursively, since a part may
// itself decompose; a `second` of 0 marks a one-character mapping.
void Decompose(char32_t c, std::u32string& out) {
  if (c >= kHangulFirst && c < kHangulFirst + kHangulCount) {
    const char32_t s = c - kHangulFirst;
    out += kLeadBase + s / (kVowels * kTrails);
    out += kVowelBase + (s % (kVowels * kTrails)) / kTrails;
    if (s % kTrails != 0) out += kTrailBase + s % kTrails;
    return;
  }
  const auto& table = unicode::kDecompositions;
  const auto* it = std::lower_bound(std::begin(table), std::end(table), c,
                                    [](const auto& d, char32_t v) { return d.of < v; });
  if (it == std::end(table) || it->of != c) {
    out += c;
    return;
  }
  Decompose(it->first, out);
  if (it->second != 0) Decompose(it->second, out);
}

}  // namespace

// ASCII first: ids are mostly ASCII, and read by the million.
bool IsInvisible(char32_t c) {
  // The space and the control characters count as invisible too, so Skeleton gives "a b" and "ab"
  // the same form.
  return c < 0x80 ? c <= 0x20 || c == 0x7F : InRanges(unicode::kInvisible, c);
}

// The first test spares ASCII and Latin letters below U+0300 the table search.
bool IsCombiningMark(char32_t c) { return c >= 0x300 && InRanges(unicode::kMarks, c); }

// Canonically equivalent spellings come out equal, so a precomposed letter and its base plus mark
// can be compared with ==.
std::u32string Decomposed(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) Decompose(NextCodePoint(text, i), out);
  // Canonical order: each run of marks sorted by combining class, stably.
  for (std::size_t i = 0; i < out.size();) {
    if (CombiningClass(out[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < out.size() && CombiningClass(out[end]) != 0) ++end;
    // Stability matters: marks of the same class keep their written order, because swapping them
    // would change the text's meaning.
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(i),
                     out.begin() + static_cast<std::ptrdiff_t>(end),
                     [](char32_t a, char32_t b) { return CombiningClass(a) < CombiningClass(b); });
    i = end;
  }
  return out;
}

// Makes text printable without hiding anything in it: unseen characters become escapes, the rest
// is copied byte for byte. Plain spaces stay as they are, although IsInvisible counts them.
std::string Shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char buf[16];
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = NextCodePoint(text, i);
    if (c == kBadByte || c < 0x20 || c == 0x7F) {
      // Prints the raw byte, not `c`: for a malformed byte `c` is only the kBadByte marker, and
      // NextCodePoint has consumed just that byte.
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(text[start]));
      out += buf;
    } else if (c >= 0x80 && IsInvisible(c)) {
      std::snprintf(buf, sizeof buf, c > 0xFFFF ? "\\U%08x" : "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

// Keeps the first and last six ids of a path with more than 18, and counts the rest: 20 ids give
// "... 8 more ..." in the middle. Shorter paths come back unchanged.
std::string ShortPath(const std::string& path) {
  constexpr std::size_t kEnds = 6;
  const std::size_t ids = static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) + 1;
  if (ids <= 3 * kEnds) return path;
  std::size_t head = 0;
  // `head` ends just after the sixth slash, while `tail` below stops on the sixth slash from the
  // end, so both cuts keep their separator. More than 18 ids guarantee that every search succeeds
  // and the two parts never meet.
  for (std::size_t k = 0; k < kEnds; ++k) head = path.find('/', head) + 1;
  std::size_t tail = path.size();
  for (std::size_t k = 0; k < kEnds; ++k) tail = path.rfind('/', tail - 1);
  return path.substr(0, head) + "... " + std::to_string(ids - 2 * kEnds) + " more ..." +
         path.substr(tail);
}

namespace {

// Levenshtein distance with adjacent swaps counted as one edit; more than
// `limit` counts as limit + 1.
std::size_t Distance(const std::string& a, const std::string& b, std::size_t limit) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  // The lengths alone force at least this many insertions or deletions, so the table need not be
  // filled.
  if ((n > m ? n - m : m - n) > limit) return limit + 1;
  // Three rows suffice: `previous` is the row above and `before` the one above that, which only
  // the swap case reads.
  std::vector<std::size_t> before(m + 1), previous(m + 1), current(m + 1);
  for (std::size_t j = 0; j <= m; ++j) previous[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    current[0] = i;
    std::size_t best = current[0];
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // The last two bytes are the same pair reversed, so both are settled by one edit on top of
      // the state before them: "ab" to "ba" costs 1, not 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
      best = std::min(best, current[j]);
    }
    // The minimum of a row rises by at most one per row, so once it passes the limit neither a
    // plain edit nor a swap reaching back two rows can return within it.
    if (best > limit) return limit + 1;
    // Rotates the rows without copying; `current` is left with stale values, all overwritten in
    // the next round.
    before.swap(previous);
    previous.swap(current);
  }
  return previous[m];
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Letters of other scripts that look like Latin letters or digits, and the
// one each passes for. A few dozen of the commonest: Cyrillic, Greek and
// Armenian; the fullwidth forms are mapped by arithmetic.
struct LookAlike {
  char32_t c;
  char passesFor;
};
constexpr LookAlike kLookAlikes[] = {
    {0x0391, 'A'}, {0x0392, 'B'}, {0x0395, 'E'}, {0x0396, 'Z'}, {0x0397, 'H'}, {0x0399, 'I'},
    {0x039A, 'K'}, {0x039C, 'M'}, {0x039D, 'N'}, {0x039F, 'O'}, {0x03A1, 'P'}, {0x03A4, 'T'},
    {0x03A5, 'Y'}, {0x03A7, 'X'}, {0x03B1, 'a'}, {0x03B9, 'i'}, {0x03BD, 'v'}, {0x03BF, 'o'},
    {0x03C1, 'p'}, {0x0405, 'S'}, {0x0406, 'I'}, {0x0408, 'J'}, {0x0410, 'A'}, {0x0412, 'B'},
    {0x0415, 'E'}, {0x0417, '3'}, {0x041A, 'K'}, {0x041C, 'M'}, {0x041D, 'H'}, {0x041E, 'O'},
    {0x0420, 'P'}, {0x0421, 'C'}, {0x0422, 'T'}, {0x0425, 'X'}, {0x0430, 'a'}, {0x0435, 'e'},
    {0x043E, 'o'}, {0x0440, 'p'}, {0x0441, 'c'}, {0x0443, 'y'}, {0x0445, 'x'}, {0x0455, 's'},
    {0x0456, 'i'}, {0x0458, 'j'}, {0x04AE, 'Y'}, {0x04BB, 'h'}, {0x04C0, 'I'}, {0x0501, 'd'},
    {0x051B, 'q'}, {0x051D, 'w'}, {0x0570, 'h'}, {0x0578, 'n'}, {0x057D, 'u'}, {0x0585, 'o'},
};

// Maps a character to the ASCII one it resembles, or returns it unchanged. Fullwidth U+FF21 gives
// 0x41, 'A'.
char32_t PassesFor(char32_t c) {
  if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFF01 + 0x21;  // fullwidth ASCII
  for (const LookAlike& l : kLookAlikes) {
    if (l.c == c) return static_cast<char32_t>(l.passesFor);
  }
  return c;
}

// A character as it reaches the eye: a code point and the combining marks
// after it; or one invisible code point alone.
struct Cluster {
  std::string text;
  bool invisible = false;
};

std::vector<Cluster> Clusters(std::string_view text) {
  std::vector<Cluster> out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = NextCodePoint(text, i);
    const bool invisible = c != kBadByte && IsInvisible(c);
    const bool joins = c != kBadByte && !invisible && IsCombiningMark(c);
    // A mark after an invisible character, or at the start, gets its own cluster, so an invisible
    // cluster stays a single code point.
    if (joins && !out.empty() && !out.back().invisible) {
      out.back().text.append(text.substr(start, i - start));
    } else {
      out.push_back({std::string(text.substr(start, i - start)), invisible});
    }
  }
  return out;
}

// Lists the text as "U+0061 U+0301" for messages; a malformed byte appears as U+FFFD.
std::string CodePoints(std::string_view text) {
  std::string out;
  char buf[16];
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = NextCodePoint(text, i);
    std::snprintf(buf, sizeof buf, "%sU+%04X", out.empty() ? "" : " ",
                  static_cast<unsigned>(c == kBadByte ? 0xFFFD : c));
    out += buf;
  }
  return out;
}

}  // namespace

// Two names with equal skeletons look alike. Decomposition comes first so that an accented letter
// is mapped by its base letter, which is what the look-alike table holds.
std::u32string Skeleton(std::string_view text) {
  std::u32string out;
  for (char32_t c : Decomposed(text)) {
    if (!IsInvisible(c)) out += PassesFor(c);
  }
  return out;
}

// Expects two different names with the same skeleton, as DidYouMean passes them; the opening "it
// differs only" holds only for such a pair.
std::string LookAlikeDifference(const std::string& written, const std::string& known) {
  const std::vector<Cluster> a = Clusters(written);
  const std::vector<Cluster> b = Clusters(known);
  bool normalisation = false, lookAlike = false, invisible = false;
  std::vector<std::string> details;
  for (const Cluster& c : a) {
    if (c.invisible) invisible = true, details.push_back("an invisible " + CodePoints(c.text));
  }
  for (const Cluster& c : b) {
    if (c.invisible) invisible = true, details.push_back("no " + CodePoints(c.text));
  }
  std::vector<const Cluster*> va, vb;
  for (const Cluster& c : a) {
    if (!c.invisible) va.push_back(&c);
  }
  for (const Cluster& c : b) {
    if (!c.invisible) vb.push_back(&c);
  }
  // Visible clusters are paired by position, with invisible ones left out so that they do not
  // shift the pairs.
  for (std::size_t i = 0; i < va.size() && i < vb.size(); ++i) {
    if (va[i]->text == vb[i]->text) continue;
    (Decomposed(va[i]->text) == Decomposed(vb[i]->text) ? normalisation : lookAlike) = true;
    details.push_back(CodePoints(va[i]->text) + " written for " + CodePoints(vb[i]->text));
  }
  // With unequal counts the pairs no longer line up, so the details gathered so far give way to
  // one that sets the whole names side by side.
  if (va.size() != vb.size()) {
    lookAlike = true;
    details.assign(1, CodePoints(written) + " written for " + CodePoints(known));
  }
  std::vector<std::string> kinds;
  if (normalisation) kinds.emplace_back("in Unicode normalisation");
  if (lookAlike) kinds.emplace_back("by look-alike characters");
  if (invisible) kinds.emplace_back("by invisible characters");
  std::string out = "it differs only ";
  // Joins the kinds as a list in prose: commas between them and "and" before the last.
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    out += (i == 0 ? "" : i + 1 == kinds.size() ? " and " : ", ") + kinds[i];
  }
  constexpr std::size_t kShown = 3;
  for (std::size_t i = 0; i < details.size() && i < kShown; ++i) {
    out += (i == 0 ? ": " : "; ") + details[i];
  }
  if (details.size() > kShown) out += "; " + std::to_string(details.size() - kShown) + " more";
  return out;
}

// Returns a suffix for an error message, with a leading space, or an empty string when nothing is
// near enough. With `always` the nearest name is given however far off, so only an empty `known`
// yields nothing. That limit is npos - 1 so that limit + 1 does not wrap to 0.
std::string DidYouMean(const std::string& name, const std::vector<std::string>& known,
                       bool ignoreCase, bool always) {
  // A slip: one edit in a short name, up to a third of a longer one; a name
  // of one or two characters has no slip.
  const std::size_t limit = always            ? std::string::npos - 1
                            : name.size() < 3 ? 0
                                              : std::max<std::size_t>(1, name.size() / 3);
  // A name that looks the same is what was meant, however many bytes differ.
  const std::u32string skeleton = Skeleton(name);
  const std::string* same = nullptr;
  for (const std::string& k : known) {
    // This pass runs before the edit distance because that counts bytes: a Cyrillic letter for the
    // "a" of "name" costs two edits, over the limit of one for its five bytes.
    if (k != name && (same == nullptr || k < *same) && Skeleton(k) == skeleton) same = &k;
  }
  if (same != nullptr) {
    return " (did you mean \"" + *same + "\"? " + LookAlikeDifference(name, *same) + ")";
  }
  const std::string wanted = ignoreCase ? Lower(name) : name;
  const std::string* best = nullptr;
  std::size_t bestDistance = limit + 1;
  for (const std::string& k : known) {
    const std::size_t d = Distance(wanted, ignoreCase ? Lower(k) : k, limit);
    // Equal distances go to the name that sorts first, so the suggestion does not depend on the
    // order of `known`.
    if (d < bestDistance || (d == bestDistance && best != nullptr && k < *best)) {
      best = &k;
      bestDistance = d;
    }
  }
  if (best == nullptr || bestDistance > limit) {
    return std::string();
  }
  return " (did you mean \"" + *best + "\"?)";
}

}  // namespace sim
}  // namespace qorksrx
