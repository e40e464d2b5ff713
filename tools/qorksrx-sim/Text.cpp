/*
 * Decodes UTF-8 one code point at a time, classifies characters, escapes text for display,
 * shortens long paths and suggests near names. Shown walks its input with NextCodePoint, which
 * moves the shared index, and asks the two classifiers whether what came back must be escaped.
 * DidYouMean scores each known name with Distance, lowering both sides first when case is ignored.
 * Nothing is kept between calls, so the functions need no particular order.
 */
#include "Text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace qorksrx {
namespace sim {

// The caller keeps `i` below text.size(), since the first byte is read unchecked. Each failure
// advances by one byte only, so decoding resumes at the very next byte and a loop always ends.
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
  // `least` rejects overlong forms: C0 80 decodes to 0, below 0x80. Surrogates and values past
  // 0x10FFFF fail too. E2 80 AE gives 0x202E and passes.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kBadByte;
  }
  i += length;
  return c;
}

bool IsSpaceOrControl(char32_t c) {
  return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsBidiControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

std::string Shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char buf[16];
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = NextCodePoint(text, i);
    // A bad byte consumed exactly one byte, so text[start] is all of it.
    if (c == kBadByte || c < 0x20 || c == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(text[start]));
      // The 0x80 bound leaves the plain ASCII space as it is, though IsSpaceOrControl accepts it.
      out += buf;
    } else if ((c >= 0x80 && IsSpaceOrControl(c)) || IsBidiControl(c)) {
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

std::string ShortPath(const std::string& path) {
  constexpr std::size_t kEnds = 6;
  const std::size_t ids = static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) + 1;
  // Up to 18 ids stay whole; 19 become the first six, "... 7 more ..." and the last six. Past this
  // test there are at least 18 slashes, so neither search below can fail.
  if (ids <= 3 * kEnds) return path;
  std::size_t head = 0;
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
  // Each edit changes the length by at most one, so the difference is a lower bound.
  if ((n > m ? n - m : m - n) > limit) return limit + 1;
  std::vector<std::size_t> before(m + 1), previous(m + 1), current(m + 1);
  for (std::size_t j = 0; j <= m; ++j) previous[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    current[0] = i;
    std::size_t best = current[0];
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
      best = std::min(best, current[j]);
    }
    // Stopping is sound despite swaps, which reach back two rows: neighbouring cells in a column
    // differ by at most one, so a swap over this row costs more than `limit` as well.
    if (best > limit) return limit + 1;
    before.swap(previous);
    previous.swap(current);
  }
  return previous[m];
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, hence the unsigned char cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string DidYouMean(const std::string& name, const std::vector<std::string>& known,
                       bool ignoreCase, bool always) {
  // A slip: one edit in a short name, up to a third of a longer one; a name
  // of one or two characters has no slip.
  const std::size_t limit = always            ? std::string::npos - 1
                            : name.size() < 3 ? 0
                                              : std::max<std::size_t>(1, name.size() / 3);
  const std::string wanted = ignoreCase ? Lower(name) : name;
  const std::string* best = nullptr;
  std::size_t bestDistance = limit + 1;
  for (const std::string& k : known) {
    const std::size_t d = Distance(wanted, ignoreCase ? Lower(k) : k, limit);
    // The null test keeps a name just over the limit, which ties with the starting bestDistance,
    // from being compared with no best.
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
