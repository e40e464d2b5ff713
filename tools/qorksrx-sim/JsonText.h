// JSON text with positions: parsing that reports where a syntax error or a
// repeated member name is, and finding again where the value at a JSON
// pointer starts, for messages about a document that has been read.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "Scenario.h"

namespace qorksrx {
namespace sim {

using Json = nlohmann::ordered_json;

struct JsonError {
  Position position;
  std::string pointer;  // JSON pointer of the place, when known
  std::string message;
};

// Parses `text` into `out`. A syntax error, a member name that appears twice
// in one object, a number beyond a double's range, arrays and objects nested
// more than `maxDepth` deep, or anything but white space after the document
// fills `error` and returns false. The depth is checked as the text is read,
// before any value is built: nothing deep is ever made.
bool ParseJson(std::string_view text, Json& out, JsonError& error, std::size_t maxDepth);

// Where the value at `pointer` starts in `text`; for a member of an object,
// where its name starts. Unknown: {0, 0}.
Position Locate(std::string_view text, const std::string& pointer);

// Appends a reference token to a JSON pointer, escaped.
std::string PointerAppend(const std::string& pointer, const std::string& token);
std::string PointerAppend(const std::string& pointer, std::size_t index);

}  // namespace sim
}  // namespace qorksrx
