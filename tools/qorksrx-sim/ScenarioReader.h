// Reads a scenario from JSON text: syntax, types, fields and object ids are
// all checked before anything is built, and the first problem is reported
// with its place in the file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "Scenario.h"
#include "qorsim/ResultNames.h"

namespace qorksrx {
namespace sim {

struct ReadError {
  Position position;    // {0, 0} when the file has no place for it
  std::string pointer;  // JSON pointer of the value concerned, when there is one
  std::string message;  // lower case, no final period
};

class Places;

// What a reading may give besides the scenario.
struct ReadExtras {
  // Where each value that a mismatch, a fault or an audit problem can name
  // starts in the file (a step, a fault, a failCall, an expectation and its
  // entries), for messages once the text is gone.
  Places* places = nullptr;
  // Told the number of JSON values in each part of the document that the
  // reader builds: the document's outline, then each object and each step.
  std::function<void(std::size_t values)> partBuilt;
};

// Fills `out` from `text`; false with `error` filled on the first problem.
// The document is read a part at a time: never all of it at once.
bool ReadScenario(std::string_view text, Scenario& out, ReadError& error,
                  const ReadExtras& extras = ReadExtras());

// "program:file:line:column: pointer", leaving out what is unknown.
std::string FormatPlace(const std::string& program, const std::string& file,
                        const Position& position, const std::string& pointer);
// "program:file:line:column: pointer: message", leaving out what is unknown.
std::string FormatError(const std::string& program, const std::string& file,
                        const ReadError& error);

// Result values by name ("S_OK", "E_FAIL", ...), or "0x%08X" when unnamed:
// the simulated host's table (qorsim/ResultNames.h), which the tests and
// the examples print by too.
std::string ResultName(std::int32_t hr);
bool ResultByName(const std::string& text, std::int32_t& hr);

}  // namespace sim
}  // namespace qorksrx
