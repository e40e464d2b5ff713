// `test --junit FILE`: the JUnit XML of each kind of scenario, text that XML
// cannot carry as it is, and the file that cannot be written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "Cli.h"
#include "QORPlatform.h"
#include "RunCommand.h"
#include "qorsim/World.h"

namespace {

using qorksrx_sim_test::Command;
using qorksrx_sim_test::Ran;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Writes the text byte for byte (binary mode) and replaces a file of the same name. The stream is
// a temporary, so it is flushed and closed at the end of its statement, and the file is complete
// before a caller hands the path to a command. The name is appended straight to the temporary
// folder's path, which ends in a separator.
std::string JunitTempFile(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A file that cannot be opened reads as an empty string, so a document that was not written shows
// up as a failed comparison in the caller and not as an exception. Binary mode keeps the line ends
// as they were written.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The document with the temporary folder as DIR/ and every time as T: what
// is left is its shape.
std::string JunitShape(std::string xml) {
  // Each pass searches from the front again and the loop ends once no occurrence is left:
  // "/tmp/pass.json" becomes "DIR/pass.json". The folder's name stands in attributes and in
  // failure texts alike, so one replacement would not do.
  for (std::size_t at; (at = xml.find(::testing::TempDir())) != std::string::npos;) {
    xml.replace(at, ::testing::TempDir().size(), "DIR/");
  }
  // The pattern asks for exactly six decimals. time="0.000123" becomes time="T", while a time in
  // another form stays as it is and fails the comparison with the expected shape.
  return std::regex_replace(xml, std::regex("time=\"[0-9]+\\.[0-9]{6}\""), "time=\"T\"");
}

// An editor over a tree node with two plain components.
std::string JunitScenario(const std::string& steps, const std::string& faults = "[]") {
  return R"({"description": "two components",
"objects": [{"id": "Bike", "kind": "treeNode", "nodeType": 1},
  {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
  {"id": "Frame", "kind": "component", "buildChain": ["Bike", "Frame"]},
  {"id": "Wheel", "kind": "component", "buildChain": ["Bike", "Wheel"]}],
"faults": )" +
         faults +
         R"(,
"steps": [)" +
         steps + "]}";
}

// One call that highlights Frame, on a line of its own because the text begins with a line break.
// An empty title or expect leaves the member out altogether, which differs from passing "{}": that
// is an expectation, but one that compares nothing. The title is not escaped here, so it must
// already be valid inside a JSON string.
std::string JunitStep(const std::string& title, const std::string& expect) {
  return std::string(R"(
  {"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["Frame"]], "mode": 1)") +
         (title.empty() ? "" : ", \"title\": \"" + title + "\"") +
         (expect.empty() ? "" : ", \"expect\": " + expect) + "}";
}

const char kJunitHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Goes with the description that JunitScenario writes; a change to one needs the other. A suite
// whose scenario could not be read has no such block.
const char kJunitDescription[] =
    "    <properties>\n"
    "      <property name=\"description\" value=\"two components\"/>\n"
    "    </properties>\n";

// One scenario with the exit status and the XML that `test --junit` must give for it. The name is
// also the stem of the scenario's file and of the XML's, so it must differ between rows and
// reappears in the expected text as DIR/<name>.json.
struct JunitCaseRow {
  const char* name;
  std::string scenario;
  bool keepReference;  // a reference taken behind the module's back: an audit problem
  int status;
  std::string xml;  // its shape (JunitShape)
};

// Runs each row twice, with and without --junit. The first run is checked for its status and the
// shape of its XML, the second shows that the option leaves the output alone, and the lines inside
// the failures and errors are then looked up in what was printed.
TEST(Junit, EachKindOfScenarioAsTheXmlOfItsSuite) {
  // An expectation that the step of JunitStep meets when nothing disturbs it.
  const std::string met = R"({"result": "S_OK"})";
  // Positions in the expected messages are counted in the generated scenario. In the "fail" row
  // "8:121" is the "result" key on the first step's line, and "9:51" the entry of "received", on
  // the next line because that expectation contains a line break. Rewording JunitStep, a title or
  // an expectation moves these numbers.
  const std::vector<JunitCaseRow> rows = {
      {"pass", JunitScenario(JunitStep("frame", met) + "," + JunitStep("", met)), false,
       qorksrx::sim::kExitOk,
       std::string(kJunitHead) +
           "<testsuites name=\"qorksrx-sim test\" tests=\"2\" failures=\"0\" errors=\"0\" "
           "skipped=\"0\" time=\"T\">\n"
           "  <testsuite name=\"DIR/pass.json\" tests=\"2\" failures=\"0\" errors=\"0\" "
           "skipped=\"0\" time=\"T\">\n" +
           kJunitDescription +
           "    <testcase name=\"frame\" classname=\"DIR/pass.json\" time=\"T\"/>\n"
           "    <testcase name=\"step 2\" classname=\"DIR/pass.json\" time=\"T\"/>\n"
           "  </testsuite>\n</testsuites>\n"},
      // Two mismatches of one step are one failure with both lines; a title
      // that two steps share names both by their number.
      {"fail",
       JunitScenario(JunitStep("same", R"({"result": "E_FAIL",
          "sets": {"Structure.cso": {"received": [{"path": "Bike/Wheel", "flag": 1}]}}})") +
                     "," + JunitStep("same", met)),
       false, qorksrx::sim::kExitMismatch,
       std::string(kJunitHead) +
           "<testsuites name=\"qorksrx-sim test\" tests=\"2\" failures=\"1\" errors=\"0\" "
           "skipped=\"0\" time=\"T\">\n"
           "  <testsuite name=\"DIR/fail.json\" tests=\"2\" failures=\"1\" errors=\"0\" "
           "skipped=\"0\" time=\"T\">\n" +
           kJunitDescription +
           "    <testcase name=\"same (step 1)\" classname=\"DIR/fail.json\" time=\"T\">\n"
           "      <failure type=\"expectation\" message=\"qorksrx-sim:DIR/fail.json:8:121: "
           "/steps/0/expect/result: result: expected E_FAIL (0x80004005), got "
           "S_OK\">qorksrx-sim:DIR/fail.json:8:121: /steps/0/expect/result: result: expected "
           "E_FAIL (0x80004005), got S_OK\n"
           "qorksrx-sim:DIR/fail.json:9:51: /steps/0/expect/sets/Structure.cso/received/0: set "
           "&quot;Structure.cso&quot; received: expected [Bike/Wheel (flag 1)], got [Bike/Frame "
           "(flag 1)]; first difference at entry 1 of 1 expected, 1 got: expected Bike/Wheel "
           "(flag 1), got Bike/Frame (flag 1)\n"
           "qorksrx-sim:DIR/fail.json:9:20: /steps/0/expect/sets/Structure.cso: set "
           "&quot;Structure.cso&quot; emptied: expected 0, got 1</failure>\n"
           "    </testcase>\n"
           "    <testcase name=\"same (step 2)\" classname=\"DIR/fail.json\" time=\"T\"/>\n"
           "  </testsuite>\n</testsuites>\n"},
      // A step without an expectation and one that compares nothing are
      // skipped; a fault of the scenario that acts makes a passing case.
      {"unchecked",
       JunitScenario(
           JunitStep("", R"({"result": "E_FAIL"})") + "," + JunitStep("none", "") + "," +
               JunitStep("empty", "{}"),
           R"([{"op": "BuildPathElement", "target": "Frame", "kind": "fail", "times": 1}])"),
       false, qorksrx::sim::kExitOk,
       std::string(kJunitHead) +
           "<testsuites name=\"qorksrx-sim test\" tests=\"4\" failures=\"0\" errors=\"0\" "
           "skipped=\"2\" time=\"T\">\n"
           "  <testsuite name=\"DIR/unchecked.json\" tests=\"4\" failures=\"0\" errors=\"0\" "
           "skipped=\"2\" time=\"T\">\n" +
           kJunitDescription +
           "    <testcase name=\"step 1\" classname=\"DIR/unchecked.json\" time=\"T\"/>\n"
           "    <testcase name=\"none\" classname=\"DIR/unchecked.json\" time=\"T\">\n"
           "      <skipped message=\"unchecked: no expectation\"/>\n"
           "    </testcase>\n"
           "    <testcase name=\"empty\" classname=\"DIR/unchecked.json\" time=\"T\">\n"
           "      <skipped message=\"unchecked: its expectation compares nothing\"/>\n"
           "    </testcase>\n"
           "    <testcase name=\"the scenario as a whole\" classname=\"DIR/unchecked.json\" "
           "time=\"T\"/>\n"
           "  </testsuite>\n</testsuites>\n"},
      // Nothing checked fails the scenario's case; a fault of the scenario
      // that never acted is its failure too.
      {"nothing",
       JunitScenario(JunitStep("", ""), R"([{"op": "GetCSO", "target": "Frame", "kind": "fail"}])"),
       false, qorksrx::sim::kExitMismatch,
       std::string(kJunitHead) +
           "<testsuites name=\"qorksrx-sim test\" tests=\"2\" failures=\"1\" errors=\"0\" "
           "skipped=\"1\" time=\"T\">\n"
           "  <testsuite name=\"DIR/nothing.json\" tests=\"2\" failures=\"1\" errors=\"0\" "
           "skipped=\"1\" time=\"T\">\n" +
           kJunitDescription +
           "    <testcase name=\"step 1\" classname=\"DIR/nothing.json\" time=\"T\">\n"
           "      <skipped message=\"unchecked: no expectation\"/>\n"
           "    </testcase>\n"
           "    <testcase name=\"the scenario as a whole\" classname=\"DIR/nothing.json\" "
           "time=\"T\">\n"
           "      <failure type=\"fault never acted\" message=\"qorksrx-sim:DIR/nothing.json:6:12: "
           "/faults/0: fault never acted: it changed no call (GetCSO on &quot;Frame&quot;) in "
           "the whole run\">qorksrx-sim:DIR/nothing.json:6:12: /faults/0: fault never acted: it "
           "changed no call (GetCSO on &quot;Frame&quot;) in the whole run\n"
           "DIR/nothing.json: no step compares anything</failure>\n"
           "    </testcase>\n"
           "  </testsuite>\n</testsuites>\n"},
      // The audit's problem is an error of the step after which it showed.
      {"audit", JunitScenario(JunitStep("", met) + "," + JunitStep("", met)), true,
       qorksrx::sim::kExitAudit,
       std::string(kJunitHead) +
           "<testsuites name=\"qorksrx-sim test\" tests=\"2\" failures=\"0\" errors=\"1\" "
           "skipped=\"0\" time=\"T\">\n"
           "  <testsuite name=\"DIR/audit.json\" tests=\"2\" failures=\"0\" errors=\"1\" "
           "skipped=\"0\" time=\"T\">\n" +
           kJunitDescription +
           "    <testcase name=\"step 1\" classname=\"DIR/audit.json\" time=\"T\">\n"
           "      <error type=\"audit\" message=\"qorksrx-sim:DIR/audit.json:8:3: /steps/0: "
           "audit: &apos;Frame&apos; kept 1 reference(s) through "
           "QORIBuildPath\">qorksrx-sim:DIR/audit.json:8:3: /steps/0: audit: &apos;Frame&apos; "
           "kept 1 reference(s) through QORIBuildPath</error>\n"
           "    </testcase>\n"
           "    <testcase name=\"step 2\" classname=\"DIR/audit.json\" time=\"T\"/>\n"
           "  </testsuite>\n</testsuites>\n"},
  };
  for (const JunitCaseRow& row : rows) {
    const std::string file = JunitTempFile(std::string(row.name) + ".json", row.scenario);
    const std::string xml = ::testing::TempDir() + row.name + ".xml";
    qorksrx::sim::RunOptions hooks;
    if (row.keepReference) {
      // QueryInterface hands out a counted reference, and the pointer is dropped without Release,
      // so the count of Frame stays one too high. The audit must report just that: "kept 1
      // reference(s)" after step 1, and nothing more at step 2.
      hooks.afterBuild = [](qorsim::World& world) {
        void* kept = nullptr;
        world.Find("Frame")->Identity()->QueryInterface(IID_QORIBuildPath, &kept);
      };
    }
    // The same hooks go to both runs of a row; otherwise the plain run of the "audit" row would
    // have no problem to print and the two outputs could not be equal.
    const Ran r = Command({"test", "--junit", xml, file}, hooks);
    EXPECT_EQ(r.status, row.status) << row.name << "\n" << r.out << r.err;
    EXPECT_EQ(JunitShape(ReadWhole(xml)), row.xml) << row.name;
    // The output of `test` is what it is without the XML, and each failure
    // and error holds the lines that `test` printed.
    const Ran plain = Command({"test", file}, hooks);
    EXPECT_EQ(r.out, plain.out) << row.name;
    EXPECT_EQ(r.err, plain.err) << row.name;
    // The document is read again without JunitShape, because the printed lines hold the real
    // folder and would not match DIR/.
    const std::string doc = ReadWhole(xml);
    std::smatch m;
    std::string::const_iterator from = doc.cbegin();
    // Finds the body of a failure or error, not the copy of its first line in the message
    // attribute, which follows a quote without ">". A "<" within the text is written as an entity,
    // so [^<]* runs over line feeds up to the closing tag.
    const std::regex body("\">(qorksrx-sim:[^<]*)</(failure|error)>");
    while (std::regex_search(from, doc.cend(), m, body)) {
      std::string text = m[1];
      // Takes back the two entities that occur in these rows' messages, since the terminal output
      // has the plain characters. Both are six characters long, hence the 6.
      for (std::size_t at; (at = text.find("&apos;")) != std::string::npos;) {
        text.replace(at, 6, "'");
      }
      for (std::size_t at; (at = text.find("&quot;")) != std::string::npos;) {
        text.replace(at, 6, "\"");
      }
      std::size_t start = 0;
      // Splits the body at line feeds. The last line has none, so its end is set to the size of
      // the text; start then becomes size + 1 and the loop stops.
      for (std::size_t end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // Passes over lines without the program's prefix, such as "no step compares anything" in
        // the "nothing" row, which begins with the file's path.
        if (line.rfind("qorksrx-sim:", 0) == 0) {
          EXPECT_THAT(r.out, HasSubstr(line + "\n")) << row.name;
        }
      }
      // Goes on behind the match just handled; without this the search would find the same body
      // forever. The match holds iterators into doc, which therefore has to stay unchanged during
      // the loop.
      from = m.suffix().first;
    }
  }
}

// One unreadable scenario stops the whole run, even for the good file named before it. The good
// file's cases are still listed, as skipped, so the totals are 3 tests: 2 skipped and 1 error.
TEST(Junit, ABadFileIsAnErrorAndNothingElseRuns) {
  // The fault gives this scenario a second case, "the scenario as a whole", which must be listed
  // as skipped too, although no run has shown whether the fault acts.
  const std::string good = JunitTempFile(
      "good.json", JunitScenario(JunitStep("frame", R"({"result": "S_OK"})"),
                                 R"([{"op": "GetCSO", "target": "Frame", "kind": "fail"}])"));
  const std::string bad = JunitTempFile("bad.json", "{\"objects\": [],\n \"steps\": [}\n");
  const std::string xml = ::testing::TempDir() + "bad.xml";
  const Ran r = Command({"test", "--junit", xml, good, bad});
  EXPECT_EQ(r.status, qorksrx::sim::kExitBadInput);
  // An assertion that stops the test, because the next line takes size() - 1, which would wrap
  // around on an empty text.
  ASSERT_THAT(r.err, ::testing::StartsWith("qorksrx-sim:" + bad + ":2:12: syntax error"));
  // Drops the final line feed; the rest of the error output must be, word for word, the message in
  // the XML.
  const std::string message = r.err.substr(0, r.err.size() - 1);
  const std::string escaped = std::regex_replace(message, std::regex("'"), "&apos;");
  // Compared without JunitShape: nothing ran, so each time is exactly 0.000000, and the paths are
  // known here.
  EXPECT_EQ(ReadWhole(xml),
            std::string(kJunitHead) +
                "<testsuites name=\"qorksrx-sim test\" tests=\"3\" failures=\"0\" errors=\"1\" "
                "skipped=\"2\" time=\"0.000000\">\n"
                "  <testsuite name=\"" +
                good +
                "\" tests=\"2\" failures=\"0\" errors=\"0\" skipped=\"2\" time=\"0.000000\">\n" +
                kJunitDescription + "    <testcase name=\"frame\" classname=\"" + good +
                "\" time=\"0.000000\">\n"
                "      <skipped message=\"not run: another file is bad input\"/>\n"
                "    </testcase>\n"
                "    <testcase name=\"the scenario as a whole\" classname=\"" +
                good +
                "\" time=\"0.000000\">\n"
                "      <skipped message=\"not run: another file is bad input\"/>\n"
                "    </testcase>\n"
                "  </testsuite>\n"
                "  <testsuite name=\"" +
                bad +
                "\" tests=\"1\" failures=\"0\" errors=\"1\" skipped=\"0\" time=\"0.000000\">\n"
                "    <testcase name=\"reading the scenario\" classname=\"" +
                bad +
                "\" time=\"0.000000\">\n"
                "      <error type=\"bad input\" message=\"" +
                escaped + "\">" + escaped +
                "</error>\n"
                "    </testcase>\n"
                "  </testsuite>\n"
                "</testsuites>\n");
  // A file that cannot be read is bad input the same way.
  const Ran missing = Command({"test", "--junit", xml, ::testing::TempDir() + "no-such.json"});
  // The second run writes to the same XML path, so the text read next is its document and not that
  // of the run before.
  EXPECT_EQ(missing.status, qorksrx::sim::kExitBadInput);
  EXPECT_THAT(ReadWhole(xml), HasSubstr("no-such.json: No such file or directory</error>"));
}

// Every text a scenario brings, and a file's name, escaped: markup
// characters as entities; controls, bytes that are no UTF-8 and invisible
// characters as the terminal output shows them; U+FFFE and U+FFFF, which XML
// cannot carry and a terminal shows, as \ufffe and \uffff.
TEST(Junit, HostileTextIsEscapedAndTheDocumentHoldsOnlyWhatXmlCarries) {
  const std::string hostile =
      R"(]]><![CDATA[ </testcase><x a=\"'\"> &amp; \u0000\u0001\u001b[31m\t\n\r \u007f\u0085 )"
      R"(\u202e\u2066 \ufeff \ufffe\uffff \ud83d\ude00 é)";
  // The ids carry markup as well. The expectation names Bike while the step highlights
  // Bike/Fr]]>ame, so there is a mismatch on purpose: it brings an id into the text of a failure.
  const std::string scenario =
      R"({"description": ")" + hostile + R"(",
"objects": [{"id": "Bike", "kind": "treeNode", "nodeType": 1},
  {"id": "<Ed&\"it>", "kind": "editor", "rootChain": ["Bike"]},
  {"id": "Fr]]>ame", "kind": "component", "buildChain": ["Bike", "Fr]]>ame"]}],
"steps": [{"call": "XHighlightInKSREditor", "editor": "<Ed&\"it>", "paths": [["Fr]]>ame"]],
  "mode": 1, "title": ")" +
      hostile + R"(", "expect": {"sets": {"<Ed&\"it>.cso": {"received": [{"path": "Bike"}]}}}}]})";
  // The hex escape ends at the apostrophe, which is no hex digit. The byte 0xFF never occurs in
  // UTF-8, so it must show as the four characters \xff.
  const std::string file = JunitTempFile("h&<\"\xff'>.json", scenario);
  const std::string xml = ::testing::TempDir() + "hostile.xml";
  const Ran r = Command({"test", "--junit", xml, file});
  ASSERT_EQ(r.status, qorksrx::sim::kExitMismatch) << r.err;
  const std::string doc = ReadWhole(xml);
  // The hostile text as the XML must hold it: tab, line feed and carriage return come out as \x09,
  // \x0a and \x0d, while the emoji and the é stay as their UTF-8 bytes.
  const std::string shown =
      "]]&gt;&lt;![CDATA[ &lt;/testcase&gt;&lt;x a=&quot;&apos;&quot;&gt; &amp;amp; "
      "\\x00\\x01\\x1b[31m\\x09\\x0a\\x0d \\x7f\\u0085 \\u202e\\u2066 \\ufeff \\ufffe\\uffff "
      "\xf0\x9f\x98\x80 \xc3\xa9";
  EXPECT_THAT(doc, HasSubstr("<property name=\"description\" value=\"" + shown + "\"/>"));
  EXPECT_THAT(doc, HasSubstr("<testcase name=\"" + shown + "\""));
  EXPECT_THAT(doc, HasSubstr("h&amp;&lt;&quot;\\xff&apos;&gt;.json\""));
  // Looks at element text, where the failure's lines end in real line feeds, as opposed to the
  // line feed in the title, which appears as \x0a.
  EXPECT_THAT(doc, HasSubstr("expected Bike, got Bike/Fr]]&gt;ame (flag 1)\n"));
  // Nothing but markup is left: no raw control but the line feed, no
  // U+FFFE or U+FFFF, every & an entity, every < a tag, no "]]>".
  EXPECT_EQ(doc.find("]]>"), std::string::npos);
  // The UTF-8 bytes of U+FFFE; those of U+FFFF follow.
  EXPECT_EQ(doc.find("\xef\xbf\xbe"), std::string::npos);
  EXPECT_EQ(doc.find("\xef\xbf\xbf"), std::string::npos);
  for (std::size_t i = 0; i < doc.size(); ++i) {
    // char may be signed, and then the bytes of é would be negative and fail the comparison with
    // 0x20.
    const auto c = static_cast<unsigned char>(doc[i]);
    ASSERT_TRUE(c >= 0x20 || c == '\n') << "byte " << i << ": " << static_cast<int>(c);
    ASSERT_NE(c, 0xFF) << "byte " << i;
    if (c == '&') {
      // Six characters are enough for the longest entity, &quot; or &apos;, and rfind(..., 0) == 0
      // tests for a prefix.
      const std::string rest = doc.substr(i, 6);
      EXPECT_TRUE(rest.rfind("&amp;", 0) == 0 || rest.rfind("&lt;", 0) == 0 ||
                  rest.rfind("&gt;", 0) == 0 || rest.rfind("&quot;", 0) == 0 ||
                  rest.rfind("&apos;", 0) == 0)
          << rest;
    }
    // What may follow is a tag's lower-case name, the "/" of a closing tag or the "?" of the XML
    // declaration.
    if (c == '<') {
      EXPECT_THAT(doc.substr(i + 1, 1), ::testing::MatchesRegex("[a-z/?]")) << doc.substr(i, 20);
    }
  }
}

TEST(Junit, AFileThatCannotBeWrittenExitsTwoWithTheReason) {
  const std::string file =
      JunitTempFile("write.json", JunitScenario(JunitStep("", R"({"result": "S_OK"})")));
  // On Linux /dev/full can be opened but each write to it fails for lack of space, so this reaches
  // an error that shows only when the data is written, not when the file is opened.
  const Ran full = Command({"test", "--junit", "/dev/full", file});
  EXPECT_EQ(full.status, qorksrx::sim::kExitBadInput);
  EXPECT_EQ(full.err,
            "qorksrx-sim:/dev/full: cannot write the JUnit XML: No space left on device\n");
  const Ran folder = Command({"test", "--junit", ::testing::TempDir(), file});
  EXPECT_EQ(folder.status, qorksrx::sim::kExitBadInput);
  EXPECT_THAT(folder.err, HasSubstr(": cannot write the JUnit XML: Is a directory\n"));
  // Never over a scenario, nor to standard output, which has the results.
  const Ran over = Command({"test", "--junit", file, file});
  EXPECT_EQ(over.status, qorksrx::sim::kExitBadInput);
  EXPECT_THAT(over.err, HasSubstr(": the JUnit XML would overwrite the scenario " + file));
  // The scenario's own text must still be there after the refusal.
  EXPECT_THAT(ReadWhole(file), HasSubstr("\"steps\""));
  // Refused before any scenario's results are printed, hence the empty output.
  const Ran dash = Command({"test", "--junit", "-", file});
  EXPECT_EQ(dash.status, qorksrx::sim::kExitBadInput);
  EXPECT_THAT(dash.err, HasSubstr("--junit needs a file: standard output has the results"));
  EXPECT_THAT(dash.out, IsEmpty());
  EXPECT_EQ(Command({"test", "--junit"}).status, qorksrx::sim::kExitBadInput);
  // Only test writes it.
  EXPECT_THAT(Command({"run", "--junit", "x.xml", file}).err, HasSubstr("unknown option"));
  EXPECT_THAT(Command({"help", "test"}).out, HasSubstr("--junit XML"));
  EXPECT_THAT(Command({"test", "--junti", "x.xml", file}).err,
              HasSubstr("(did you mean \"--junit\"?)"));
}

// The second step has no expectation and counts as skipped, yet it is run and must have a time
// too.
TEST(Junit, EveryStepsTimeIsMeasured) {
  const std::string file = JunitTempFile(
      "time.json", JunitScenario(JunitStep("", R"({"result": "S_OK"})") + "," + JunitStep("", "")));
  const Ran r = Command({"test", "--junit", ::testing::TempDir() + "time.xml", file});
  ASSERT_EQ(r.status, qorksrx::sim::kExitOk);
  const std::string doc = ReadWhole(::testing::TempDir() + "time.xml");
  // [^>]* keeps the match inside one testcase tag, so the totals of the suites are not counted as
  // cases.
  const std::regex time("<testcase [^>]*time=\"([0-9]+)\\.([0-9]{6})\"");
  long cases = 0, sum = 0;
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), time); it != std::sregex_iterator();
       ++it) {
    // Works in whole microseconds to keep the sum exact: "0.000123" gives 0 * 1000000 + 123. stol
    // reads base 10, so leading zeros do no harm.
    const long micros = std::stol((*it)[1]) * 1000000 + std::stol((*it)[2]);
    EXPECT_GT(micros, 0) << (*it)[0];
    sum += micros, ++cases;
  }
  EXPECT_EQ(cases, 2);
  char total[32];
  // %06ld keeps the zeros of the fraction: a sum of 1000045 is written as 1.000045.
  std::snprintf(total, sizeof total, "time=\"%ld.%06ld\">", sum / 1000000, sum % 1000000);
  // Both totals must equal the sum of the printed case times to the last microsecond, so rounding
  // a total separately from its cases could fail here. What follows the line break tells the two
  // apart: a testsuite for the outer element, the properties for the suite.
  EXPECT_THAT(doc, HasSubstr(std::string("skipped=\"1\" ") + total + "\n  <testsuite"));
  EXPECT_THAT(doc, HasSubstr(std::string("skipped=\"1\" ") + total + "\n    <properties>"));
}

}  // namespace
