#include "JunitReport.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string_view>

#include "Text.h"

namespace qorksrx {
namespace sim {

const char kJunitScenarioCase[] = "the scenario as a whole";
const char kJunitReadCase[] = "reading the scenario";

namespace {

// What XML 1.0 can carry at all: no other control than tab, line feed and
// carriage return, no surrogate, neither U+FFFE nor U+FFFF.
bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Scenario text as the terminal output shows it (controls, bytes that are
// no UTF-8 and invisible characters escaped), with what XML cannot carry
// escaped the same way and the markup characters as entities. Hand-written:
// an XML library writes such a character as it is, or refuses the text.
std::string Escaped(std::string_view raw) {
  const std::string text = Shown(raw);
  std::string out;
  out.reserve(text.size());
  char buf[16];
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = NextCodePoint(text, i);
    if (c == kBadByte || c < 0x20) {
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(text[start]));
      out += buf;
    } else if (!IsXmlChar(c)) {
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&apos;";
    } else {
      out.append(text, start, i - start);
    }
  }
  return out;
}

// Whole microseconds: every time written is one, so that a suite's time is
// exactly the sum of its cases'.
std::int64_t Micros(std::chrono::nanoseconds d) {
  return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

// Seconds as "S.uuuuuu", whatever the locale.
std::string Seconds(std::int64_t micros) {
  const std::string fraction = std::to_string(micros % 1000000);
  return std::to_string(micros / 1000000) + "." + std::string(6 - fraction.size(), '0') + fraction;
}

struct Counts {
  std::size_t tests = 0, failures = 0, errors = 0, skipped = 0;
  std::int64_t micros = 0;
  void Add(const Counts& c) {
    tests += c.tests, failures += c.failures, errors += c.errors, skipped += c.skipped;
    micros += c.micros;
  }
  std::string Attributes() const {
    return " tests=\"" + std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
           "\" errors=\"" + std::to_string(errors) + "\" skipped=\"" + std::to_string(skipped) +
           "\" time=\"" + Seconds(micros) + "\"";
  }
};

Counts CountsOf(const JunitSuite& suite) {
  Counts c;
  for (const JunitCase& k : suite.cases) {
    ++c.tests;
    c.failures += k.failures.empty() ? 0 : 1;
    c.errors += k.errors.empty() ? 0 : 1;
    c.skipped += k.failures.empty() && k.errors.empty() && k.skipped ? 1 : 0;
    c.micros += Micros(k.duration);
  }
  return c;
}

// A failure or an error: the first line as its message, every line as its
// text. One element per case: a CI server shows the first of a case's
// failures only, and counts cases.
void WriteProblem(std::ostream& out, const char* element, const std::string& type,
                  const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  out << "      <" << element << " type=\"" << Escaped(type) << "\" message=\"" << Escaped(lines[0])
      << "\">";
  for (std::size_t i = 0; i < lines.size(); ++i) out << (i ? "\n" : "") << Escaped(lines[i]);
  out << "</" << element << ">\n";
}

void Fail(JunitCase& c, const char* type, std::string line) {
  if (c.failures.empty()) c.failureType = type;
  c.failures.push_back(std::move(line));
}

// A case per step, named by its title unless another step, or the
// scenario's case, has it too: the cases of a suite are told apart by name.
std::vector<JunitCase> StepCases(const Scenario& scenario) {
  std::map<std::string, int> titles{{kJunitScenarioCase, 1}};
  for (const StepSpec& s : scenario.steps) ++titles[s.title];
  std::vector<JunitCase> cases(scenario.steps.size());
  for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
    const std::string& title = scenario.steps[i].title;
    const std::string step = "step " + std::to_string(i + 1);
    cases[i].name = title.empty() ? step : titles[title] > 1 ? title + " (" + step + ")" : title;
  }
  return cases;
}

}  // namespace

JunitSuite JunitSuiteOf(const std::string& file, const Scenario& scenario, const RunOutcome& run,
                        const Verdict& verdict, const JunitPlace& place) {
  JunitSuite suite{file, scenario.description, StepCases(scenario)};
  for (std::size_t i = 0; i < suite.cases.size(); ++i) {
    const StepSpec& spec = scenario.steps[i];
    JunitCase& c = suite.cases[i];
    if (i < run.steps.size()) {
      c.duration = run.steps[i].duration;
      for (const std::string& line : run.steps[i].audit) {
        c.errorType = "audit";
        c.errors.push_back(place(spec.pointer) + ": audit: " + line);
      }
    }
    if (i >= verdict.stepChecked.size() || !verdict.stepChecked[i]) {
      c.skipped =
          spec.expect ? "unchecked: its expectation compares nothing" : "unchecked: no expectation";
    }
  }
  JunitCase whole;
  whole.name = kJunitScenarioCase;
  for (const Mismatch& m : verdict.mismatches) {
    Fail(m.step < suite.cases.size() ? suite.cases[m.step] : whole,
         m.kind == Mismatch::IdleFault ? "fault never acted" : "expectation",
         place(m.pointer) + ": " + m.message);
  }
  if (verdict.checked == 0) {
    Fail(whole, "no expectations", file + ": no step compares anything");
  }
  if (!scenario.faults.empty() || !whole.failures.empty()) suite.cases.push_back(std::move(whole));
  return suite;
}

JunitSuite JunitBadInputSuite(const std::string& file, const std::string& message) {
  JunitCase c;
  c.name = kJunitReadCase;
  c.errorType = "bad input";
  c.errors.push_back(message);
  return JunitSuite{file, "", {std::move(c)}};
}

JunitSuite JunitNotRunSuite(const std::string& file, const Scenario& scenario,
                            const std::string& reason) {
  JunitSuite suite{file, scenario.description, StepCases(scenario)};
  if (!scenario.faults.empty()) suite.cases.emplace_back().name = kJunitScenarioCase;
  for (JunitCase& c : suite.cases) c.skipped = reason;
  return suite;
}

void WriteJunit(std::ostream& out, const std::vector<JunitSuite>& suites) {
  Counts total;
  for (const JunitSuite& s : suites) total.Add(CountsOf(s));
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out << "<testsuites name=\"qorksrx-sim test\"" << total.Attributes() << ">\n";
  for (const JunitSuite& s : suites) {
    const std::string name = Escaped(s.name);
    out << "  <testsuite name=\"" << name << "\"" << CountsOf(s).Attributes() << ">\n";
    if (!s.description.empty()) {
      out << "    <properties>\n      <property name=\"description\" value=\""
          << Escaped(s.description) << "\"/>\n    </properties>\n";
    }
    for (const JunitCase& c : s.cases) {
      out << "    <testcase name=\"" << Escaped(c.name) << "\" classname=\"" << name << "\" time=\""
          << Seconds(Micros(c.duration)) << "\"";
      if (c.failures.empty() && c.errors.empty() && !c.skipped) {
        out << "/>\n";
        continue;
      }
      out << ">\n";
      WriteProblem(out, "failure", c.failureType, c.failures);
      WriteProblem(out, "error", c.errorType, c.errors);
      if (c.failures.empty() && c.errors.empty() && c.skipped) {
        out << "      <skipped message=\"" << Escaped(*c.skipped) << "\"/>\n";
      }
      out << "    </testcase>\n";
    }
    out << "  </testsuite>\n";
  }
  out << "</testsuites>\n";
}

}  // namespace sim
}  // namespace qorksrx
