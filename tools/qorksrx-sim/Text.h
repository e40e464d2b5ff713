// Text rules shared by the reader and the output: which characters an id
// may hold, how scenario text is shown on a terminal, and the closest known
// name for a misspelt one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qorksrx {
namespace sim {

// The code point of the UTF-8 sequence at `i`, advancing `i` past it. A byte
// that starts no valid sequence is returned as 0xFFFFFFFF, with `i` past it.
constexpr char32_t kBadByte = 0xFFFFFFFFu;
char32_t NextCodePoint(std::string_view text, std::size_t& i);

// What shows nothing or moves the text around it: controls (Cc), format
// characters (Cf: zero-width characters, the byte order mark, the soft
// hyphen, the bidirectional controls), white space (Zs) and the line and
// paragraph separators, the default ignorable code points (variation
// selectors, fillers) and the blank braille pattern.
bool IsInvisible(char32_t c);
// A combining mark (Mn, Mc, Me): it joins the character before it.
bool IsCombiningMark(char32_t c);

// The canonical decomposition of `text` (Unicode's NFD); a byte that is no
// UTF-8 stays as kBadByte.
std::u32string Decomposed(std::string_view text);

// What `text` looks like: decomposed, without invisible characters, each
// letter of another script that passes for a Latin one (and each fullwidth
// form) as that letter. Texts of one skeleton look the same; an ASCII text
// is its own skeleton.
std::u32string Skeleton(std::string_view text);

// How `written` differs from `known`, a text of the same skeleton: "it
// differs only in Unicode normalisation: U+0065 U+0301 written for U+00E9",
// "... by look-alike characters: ...", "... by invisible characters: ...".
std::string LookAlikeDifference(const std::string& written, const std::string& known);

// `text` as it may reach a terminal: controls and bytes that are not UTF-8
// as \xNN; every other invisible character (IsInvisible) as \uNNNN (\UNNNNNNNN
// beyond the first plane), so that what no id may hold shows; everything
// else as it is.
std::string Shown(std::string_view text);

// Long paths (ids joined by "/") shortened for text output: the first and
// last few ids with the count between them.
std::string ShortPath(const std::string& path);

// " (did you mean \"X\"?)" for the name of `known` closest to `name` when
// it is close enough to be a slip, else the empty string. `ignoreCase`:
// letter case counts for nothing; `always`: the closest name however far.
// Of names as close, the first in alphabetical order. A known name that
// looks the same as `name` (composed otherwise, with look-alike letters of
// another script, or with invisible characters) comes first, and the
// suggestion says which characters differ (" (did you mean \"Caf\u00e9\"? it
// differs only in Unicode normalisation: U+0065 U+0301 written for U+00E9)").
std::string DidYouMean(const std::string& name, const std::vector<std::string>& known,
                       bool ignoreCase = false, bool always = false);

}  // namespace sim
}  // namespace qorksrx
