// `test --update`: what each step gave written into its expectation, the
// rest of the file left byte for byte as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "Cli.h"
#include "JsonText.h"
#include "QORPlatform.h"
#include "RunCommand.h"
#include "ScenarioReader.h"
#include "qorsim/World.h"

namespace {

using qorksrx::sim::Json;
using qorksrx_sim_test::Command;
using qorksrx_sim_test::Ran;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// Binary mode keeps CRLF line ends as they are, which the byte-for-byte comparisons need. A file
// that cannot be opened gives an empty string, so it shows up as a mismatch in the caller's check.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Write(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + "update-" + name;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a command can read it. An older file of the same name is emptied first, which lets one
  // name serve many cases.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path;
}

// The files of the directory that hold `name`: a temporary one left behind
// shows here.
std::vector<std::string> Beside(const std::string& path) {
  std::vector<std::string> out;
  const std::string name = fs::path(path).filename().string();
  for (const auto& e : fs::directory_iterator(fs::path(path).parent_path())) {
    const std::string n = e.path().filename().string();
    // The name may stand anywhere in an entry, so a temporary file is caught whether it adds a
    // prefix or a suffix to the name.
    if (n.find(name) != std::string::npos) out.push_back(n);
  }
  return out;
}

// Two plain components under an editor whose root is a tree node.
const char kWorld[] = R"({
  "objects": [
    {"id": "Bike", "kind": "treeNode", "nodeType": 1},
    {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
    {"id": "Frame", "kind": "component", "buildChain": ["Bike", "Frame"]},
    {"id": "Wheel", "kind": "component", "buildChain": ["Bike", "Wheel"]}
  ],
  "steps": [
)";

// Members only, without the braces around them, so that a test can put a title before them or
// further members after them.
const char kFrame[] =
    R"("call": "XHighlightInKSREditor", "editor": "Structure", "paths": [["Frame"]], "mode": 1)";
// The same, too long for its line: a member a line, in the line's
// indentation.
std::string FrameGave(const std::string& indent) {
  // The opening brace takes no indentation because it follows "expect": on the same line; the
  // inner lines and the closing brace do.
  return "{\n" + indent + "  \"result\": \"S_OK\",\n" + indent +
         "  \"sets\": {\"Structure.cso\": {\"received\": [{\"path\": \"Bike/Frame\", \"flag\": "
         "1}], "
         "\"emptied\": 1}}\n" +
         indent + "}";
}

std::string Steps(const std::vector<std::string>& steps) {
  std::string out = kWorld;
  for (std::size_t i = 0; i < steps.size(); ++i) out += (i ? ",\n" : "") + steps[i];
  return out + "\n  ]\n}\n";
}

// Each case: a file, what --update must print and leave in it; the text
// around the step's expectation stays byte for byte.
TEST(Update, WritesWhatEachStepGaveAndNothingElse) {
  struct Case {
    const char* name;
    std::string text;
    std::string printed;  // what the output must hold
    std::string written;  // what the file must hold afterwards
    // The exit status of the first update and of the repeated one. It is 1 where the file is
    // handled as asked but test would still fail on it.
    int status;
  };
  // Left without its closing brace, so each case can append "expect", "faults" or "update" and
  // then close the step itself.
  const std::string frame = std::string("    {") + kFrame;
  // Run on kWorld, the step in kFrame gives S_OK, empties Structure.cso once and puts Bike/Frame
  // in it with flag 1. The cases differ in what the file said beforehand, in planted faults and in
  // layout. The CRLF case repeats its path four times, so that even the list of received paths is
  // too long for one line and every level has to be broken up and indented.
  const std::vector<Case> cases = {
      {"a step without expect: one added, on a line as indented as the step's",
       Steps({"    {\"title\": \"frame\",\n     " + std::string(kFrame) + "}"}),
       "  step 1 (frame):\n    added /steps/0/expect/result: S_OK\n    added "
       "/steps/0/expect/sets/Structure.cso: received [Bike/Frame (flag 1)], emptied 1\n",
       std::string(kFrame) + ",\n     \"expect\": " + FrameGave("     ") + "}", 0},
      {"a step written on one line: expect added on it", Steps({frame + "}"}),
       "added /steps/0/expect/result: S_OK", frame + ", \"expect\": " + FrameGave("    ") + "}", 0},
      {"a wrong result and a wrong set: changed, the value replaced where it stood",
       Steps({frame + ", \"expect\":   {\"result\": \"E_FAIL\", \"sets\": {\"Structure.cso\": "
                      "{\"received\": [{\"path\": \"Bike/Wheel\", \"flag\": 1}]}}}  }"}),
       "    changed /steps/0/expect/result: E_FAIL (0x80004005) -> S_OK\n    changed "
       "/steps/0/expect/sets/Structure.cso: received [Bike/Wheel (flag 1)] -> [Bike/Frame "
       "(flag 1)]; emptied 0 -> 1\n",
       frame + ", \"expect\":   " + FrameGave("    ") + "  }", 0},
      {"a set expected that stayed untouched: removed",
       Steps(
           {frame +
            ", \"expect\": {\"result\": \"S_OK\", \"sets\": {\"Structure.hso\": {\"emptied\": 1}, "
            "\"Structure.cso\": {\"received\": [{\"path\": \"Bike/Frame\", \"flag\": 1}], "
            "\"emptied\": 1}}}}"}),
       "    removed /steps/0/expect/sets/Structure.hso: emptied 1 -> untouched\n",
       frame + ", \"expect\": " + FrameGave("    ") + "}", 0},
      {"an expectation that holds, in its own words: left as written",
       Steps({frame + ",\n     \"expect\": {\"sets\": {\"Structure.hso\": {}, \"Structure.cso\": "
                      "{\"emptied\": 1, \"received\": [{\"flag\": 1, \"path\": \"Bike/Frame\"}]}}, "
                      "\"result\": 0}}"}),
       "UNCHANGED", "\"result\": 0}}", 0},
      {"\"update\": false: left alone, and test would still fail on it",
       Steps({frame + ", \"update\": false, \"expect\": {\"result\": \"E_FAIL\"}}", frame + "}"}),
       "  step 1: left alone (\"update\": false)\n",
       "\"update\": false, \"expect\": {\"result\": \"E_FAIL\"}}", 1},
      {"a raise: the result is \"exception\"",
       Steps({frame + ", \"faults\": [{\"op\": \"BuildPathElement\", \"kind\": \"throw\"}]}"}),
       "added /steps/0/expect/result: exception",
       "\"expect\": {\n      \"result\": \"exception\",\n      \"sets\": {\"Structure.cso\": "
       "{\"emptied\": 1}}\n    }}",
       0},
      {"a fault that never acts: written, and test would fail on it",
       Steps({frame + ", \"faults\": [{\"op\": \"GetNextPath\", \"kind\": \"fail\"}]}"}),
       "/steps/0/faults/0: fault never acted", FrameGave("    "), 1},
      {"a file on one line, an empty expect: the file stays on one line",
       "{\"objects\": [{\"id\": \"Bike\", \"kind\": \"treeNode\", \"nodeType\": 1}, {\"id\": "
       "\"Structure\", \"kind\": \"editor\", \"rootChain\": [\"Bike\"]}, {\"id\": \"Frame\", "
       "\"kind\": \"component\", \"buildChain\": [\"Bike\", \"Frame\"]}], \"steps\": [{" +
           std::string(kFrame) + ", \"expect\": {}}]}",
       "added /steps/0/expect/result: S_OK",
       std::string(kFrame) +
           R"(, "expect": {"result": "S_OK", "sets": {"Structure.cso": {"received": [{"path": "Bike/Frame", "flag": 1}], "emptied": 1}}}}]})",
       0},
      {"CRLF line ends and tabs: the expectation laid out with them",
       "{\r\n\t\"objects\": [\r\n\t\t{\"id\": \"Bike\", \"kind\": \"treeNode\", \"nodeType\": "
       "1},\r\n\t\t{\"id\": \"Structure\", \"kind\": \"editor\", \"rootChain\": "
       "[\"Bike\"]},\r\n\t\t{\"id\": \"Frame\", \"kind\": \"component\", \"buildChain\": "
       "[\"Bike\", \"Frame\"]}\r\n\t],\r\n\t\"steps\": [{\r\n\t\t\"mode\": 1,\r\n\t\t\"call\": "
       "\"XHighlightInKSREditor\",\r\n\t\t\"editor\": \"Structure\",\r\n\t\t\"paths\": "
       "[[\"Frame\"], [\"Frame\"], [\"Frame\"], [\"Frame\"]]\r\n\t}]\r\n}\r\n",
       "added /steps/0/expect/result: S_OK",
       "\t\t\"paths\": [[\"Frame\"], [\"Frame\"], [\"Frame\"], [\"Frame\"]],\r\n"
       "\t\t\"expect\": {\r\n\t\t\t\"result\": \"S_OK\",\r\n\t\t\t\"sets\": {\r\n"
       "\t\t\t\t\"Structure.cso\": {\r\n\t\t\t\t\t\"received\": [\r\n"
       "\t\t\t\t\t\t{\"path\": \"Bike/Frame\", \"flag\": 1},\r\n\t\t\t\t\t\t{\"path\": "
       "\"Bike/Frame\", \"flag\": 1},\r\n"
       "\t\t\t\t\t\t{\"path\": \"Bike/Frame\", \"flag\": 1},\r\n\t\t\t\t\t\t{\"path\": "
       "\"Bike/Frame\", \"flag\": 1}\r\n"
       "\t\t\t\t\t],\r\n\t\t\t\t\t\"emptied\": 1\r\n\t\t\t\t}\r\n\t\t\t}\r\n\t\t}\r\n\t}]\r\n}\r\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Write("case.json", c.text);
    const Ran r = Command({"test", "--update", file});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // Only a part of the output and of the file is looked for, so a case states just the lines it
    // is about.
    EXPECT_THAT(r.out, HasSubstr(c.printed));
    const std::string after = Read(file);
    EXPECT_THAT(after, HasSubstr(c.written));
    // Up to the first step's expectation, every byte is the old file's, and
    // so is each byte after the step.
    const std::size_t stepsAt = c.text.find("\"steps\"");
    // The "steps" key comes before anything an update may write, so its offset in the old text is
    // valid in the new one too.
    EXPECT_EQ(after.substr(0, stepsAt), c.text.substr(0, stepsAt));
    const std::size_t end = c.text.rfind(']');
    // The last bracket closes the "steps" array in both texts. It is searched for in each, since a
    // longer or shorter expectation moves it.
    EXPECT_EQ(after.substr(after.rfind(']')), c.text.substr(end));
    // The file passes test as it now is, unless its own steps say otherwise;
    // a second update changes nothing.
    if (c.status == 0) {
      // A plain test run judges the written expectation on its own, so the update is not the only
      // witness that what it wrote holds.
      const Ran test = Command({"test", file});
      EXPECT_EQ(test.status, 0) << test.out;
    }
    // The status must repeat even though nothing is written now: it tells whether test would pass,
    // not whether the file changed.
    const Ran again = Command({"test", "--update", file});
    EXPECT_EQ(again.status, c.status);
    EXPECT_THAT(again.out, HasSubstr("UNCHANGED " + file));
    EXPECT_EQ(Read(file), after);
  }
}

TEST(Update, DryRunPrintsTheSameAndWritesNothing) {
  const std::string text = Steps({std::string("    {") + kFrame + "}"});
  const std::string file = Write("dry.json", text);
  const Ran dry = Command({"test", "--update", "--dry-run", file});
  EXPECT_EQ(dry.status, 0) << dry.err;
  // Checked before the real run below, which starts from this same untouched file; otherwise the
  // two outputs could not be compared.
  EXPECT_EQ(Read(file), text);
  EXPECT_THAT(dry.out, HasSubstr("WOULD UPDATE " + file + ": 1 step(s), 1 changed\n"));
  const Ran real = Command({"test", "--update", file});
  EXPECT_EQ(real.status, 0);
  std::string expected = dry.out;
  // 12 is the length of "WOULD UPDATE". Apart from that wording the two outputs must be equal.
  // Were the words missing, find would give npos and replace would throw, which fails the test.
  expected.replace(expected.find("WOULD UPDATE"), 12, "UPDATED");
  EXPECT_EQ(real.out, expected);
  // Shows that the step did need an update, so the unchanged file after the dry run means
  // something.
  EXPECT_NE(Read(file), text);
}

// Bad input anywhere: no file is written, not even the good ones.
TEST(Update, BadInputIsRefusedBeforeAnythingIsWritten) {
  // The step has no expectation, so any update that got as far as writing would change this text.
  const std::string good = Steps({std::string("    {") + kFrame + "}"});
  const std::string goodFile = Write("good.json", good);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  // The 0 is well-formed JSON but an integer where "update" needs a boolean, so the refusal comes
  // from checking the scenario and not from parsing it.
  const std::string badFile =
      Write("bad.json", Steps({std::string("    {") + kFrame + ", \"update\": 0}"}));
  // Where two inputs are given, the good file comes first: a program that wrote each file as it
  // reached it would already have changed it by the time it met the bad one.
  const std::vector<Case> cases = {
      {"an invalid scenario after a good one",
       {"test", "--update", goodFile, badFile},
       badFile + ":9:"},
      {"a file that cannot be read",
       {"test", "--update", goodFile, ::testing::TempDir() + "update-none.json"},
       "No such file or directory"},
      {"standard input",
       {"test", "--update", goodFile, "-"},
       "--update cannot write standard input"},
      {"--dry-run alone", {"test", "--dry-run", goodFile}, "--dry-run goes with --update"},
      {"--json", {"test", "--update", "--json", goodFile}, "--update takes no --json"},
      {"--trace", {"test", "--update", "--trace", goodFile}, "--update takes no --trace"},
      {"--junit",
       {"test", "--update", "--junit", ::testing::TempDir() + "update.xml", goodFile},
       "--update takes no --junit"},
      {"--dry-run before --update",
       {"test", "--dry-run", "--json", goodFile},
       "--dry-run goes with --update"},
      {"a misspelt option", {"test", "--updte", goodFile}, "did you mean \"--update\"?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran r = Command(c.args);
    EXPECT_EQ(r.status, qorksrx::sim::kExitBadInput);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    // The good file is written once, before the loop, so a change made by one case would also show
    // in the cases after it.
    EXPECT_EQ(Read(goodFile), good);
  }
  // The loop checks only the position in the file for this input; here the message must also give
  // the path of the member and both types.
  EXPECT_THAT(Command({"test", "--update", badFile}).err,
              HasSubstr("/steps/0/update: expected a boolean, got an integer"));
}

// The run's audit is no expectation: the file is written all the same, the
// problem is printed, and the status is the audit's.
TEST(Update, AnAuditProblemIsPrintedAndTheStatusIsTheAudits) {
  qorksrx::sim::RunOptions hooks;
  hooks.afterBuild = [](qorsim::World& world) {
    void* kept = nullptr;
    // A successful query adds a reference, and the pointer is dropped when the hook returns, so
    // nothing can release it. That is the one reference the audit reports for 'Frame'.
    world.Find("Frame")->Identity()->QueryInterface(IID_QORIBuildPath, &kept);
  };
  const std::string file = Write("audit.json", Steps({std::string("    {") + kFrame + "}"}));
  const Ran r = Command({"test", "--update", file}, hooks);
  EXPECT_EQ(r.status, qorksrx::sim::kExitAudit);
  EXPECT_THAT(r.out, HasSubstr(": /steps/0: audit: 'Frame' kept 1 reference(s)"));
  EXPECT_THAT(r.out, HasSubstr("UPDATED " + file + ": 1 step(s), 1 changed, audit problems\n"));
  // The nonzero status does not mean the file was left alone: the expectation is there in full.
  EXPECT_THAT(Read(file), HasSubstr(FrameGave("    ")));
}

#if !defined(_WIN32)
// The file is replaced whole or not at all: with its permissions, through a
// link that stays a link, and as it was when the new text cannot be written.
TEST(Update, ReplacesTheFileWholeOrNotAtAll) {
  const std::string text = Steps({std::string("    {") + kFrame + "}"});
  const std::string dir = ::testing::TempDir() + "update-whole";
  // Clears what an interrupted earlier run may have left, since create_symlink fails if the link
  // already exists and a stale temporary file would upset the checks with Beside.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = dir + "/s.json";
  std::ofstream(file, std::ios::binary) << text;
  // A mode that a newly created file would not usually get, so a replacement that forgot to carry
  // the permissions over shows below.
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  // The target is relative and so is resolved from the link's own directory.
  fs::create_symlink("s.json", dir + "/link.json");

  // Files of at most 1 KiB, the signal for a larger one ignored: the write
  // fails with EFBIG, after the temporary file was made.
  const std::string command = "ulimit -f 1; trap '' XFSZ; '" + std::string(QORKSRX_SIM_PROGRAM) +
                              "' test --update '" + file + "' 2>&1";
  // The padded file comes to 1021 bytes whatever the length of text: 16 for the key and the
  // opening quote, 1000 - text.size() for the filling, 5 for the end of the member, and text
  // itself. The subtraction is unsigned, so text must not grow beyond 1000 bytes.
  std::string big = text;
  // A file near the limit, whose update goes past it.
  big.insert(big.find("\"steps\""),
             "\"description\": \"" + std::string(1000 - text.size(), 'x') + "\",\n  ");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << big;
  std::FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string said;
  char buf[4096];
  // Reads until the program closes its end, so it can neither block on a full pipe nor lose its
  // output before pclose waits for it.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) said.append(buf, n);
  const int w = pclose(p);
  // pclose returns a wait status, not an exit code; WEXITSTATUS means something only if the
  // program exited by itself, so WIFEXITED is asked first.
  EXPECT_TRUE(WIFEXITED(w) && WEXITSTATUS(w) == qorksrx::sim::kExitBadInput) << said;
  EXPECT_THAT(said, HasSubstr(file + ": cannot write the updated file: File too large (the file "
                                     "is as it was)"));
  EXPECT_EQ(Read(file), big);
  // Only the file itself may remain. The name link.json does not contain "s.json", so the link is
  // not listed.
  EXPECT_EQ(Beside(file), std::vector<std::string>{"s.json"});

  // Truncating an existing file keeps its mode, so it is still 0640 for the update through the
  // link.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  const Ran r = Command({"test", "--update", dir + "/link.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir + "/link.json"));
  EXPECT_THAT(Read(file), HasSubstr(FrameGave("    ")));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and keeps the permissions together with the
  // setuid, setgid and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Beside(file), std::vector<std::string>{"s.json"});
  fs::remove_all(dir);
}
#endif

// What an expectation says, part by part, as data: each set's entries
// (untouched sets left out), each object's calls (none left out).
struct Said {
  // No value means that the expectation does not speak of this part, which is not the same as a
  // map that is present and empty.
  std::optional<std::string> result;
  // Keyed by the id of the set or object, so the order in which a file lists them does not count
  // in a comparison.
  std::optional<std::map<std::string, std::string>> sets, content, xManager;
};

Said SaidBy(const qorksrx::sim::Expect& x) {
  Said s;
  if (x.exception) s.result = "exception";
  // Codes are turned into names so that they share one string with "exception". If both were
  // given, the result would win.
  if (x.result) s.result = qorksrx::sim::ResultName(*x.result);
  if (x.sets) {
    // Made before the loop, so that an expectation naming only untouched sets still counts as one
    // that speaks of sets.
    s.sets.emplace();
    for (const auto& set : *x.sets) {
      if (set.received.empty() && set.emptied == 0 && set.dispatched == 0) continue;
      // One set emptied once, never dispatched and given Bike/Frame with flag 1 becomes "1/0
      // Bike/Frame:1". The received paths keep their order, so a different order is a difference.
      std::string text = std::to_string(set.emptied) + "/" + std::to_string(set.dispatched);
      for (const auto& r : set.received) text += " " + r.path + ":" + std::to_string(r.flag);
      (*s.sets)[set.id] = text;
    }
  }
  // Serves both kinds of call list: with `content` true each call becomes an array of its three
  // values, otherwise the xPaths are taken as they are. An object without calls of either kind
  // gets no entry.
  auto calls = [](const std::vector<qorksrx::sim::CallsExpect>& list, bool content) {
    std::map<std::string, std::string> out;
    for (const auto& c : list) {
      if (c.content.empty() && c.xPaths.empty()) continue;
      Json j = Json::array();
      if (content) {
        for (const auto& call : c.content) j.push_back({call.components, call.scope, call.select});
      } else {
        j = c.xPaths;
      }
      out[c.id] = j.dump();
    }
    return out;
  };
  if (x.contentCalls) s.content = calls(*x.contentCalls, true);
  if (x.xManagerCalls) s.xManager = calls(*x.xManagerCalls, false);
  return s;
}

qorksrx::sim::Scenario ReadBack(const std::string& path) {
  qorksrx::sim::Scenario s;
  qorksrx::sim::ReadError e;
  // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void. After
  // a failed read the caller gets whatever was filled in, and its check of the step count stands
  // before any indexing.
  EXPECT_TRUE(qorksrx::sim::ReadScenario(Read(path), s, e)) << path << ": " << e.message;
  return s;
}

// Every bundled example: its expectations deleted, updated, then test
// passes, the schema accepts it, and each part the example gave says what
// the example said.
TEST(Update, RoundTripsEveryExample) {
  std::vector<std::string> updated;
  for (const auto& e : fs::directory_iterator(QORKSRX_EXAMPLES_DIR)) {
    if (e.path().extension() != ".json") continue;
    const std::string name = e.path().filename().string();
    SCOPED_TRACE(name);
    const std::string original = Read(e.path().string());
    // The updates work on copies in the temporary directory, so the bundled examples are only ever
    // read.
    const std::string copy = Write("example-" + name, original);
    // An example passes: an update can only add the parts it left out.
    const Ran same = Command({"test", "--update", copy});
    EXPECT_EQ(same.status, 0) << same.out << same.err;
    // The four spaces before the word matter: they pick out the lines on single parts and not the
    // "1 changed" of the summary line.
    EXPECT_THAT(same.out, Not(HasSubstr("    changed ")));
    EXPECT_THAT(same.out, Not(HasSubstr("    removed ")));
    EXPECT_EQ(Command({"test", copy}).status, 0);

    Json doc = Json::parse(original);
    // Erasing a key that is absent does nothing, so steps without an expectation need no special
    // case.
    for (Json& step : doc["steps"]) step.erase("expect");
    const std::string bare = Write("bare-" + name, doc.dump(2));
    const Ran r = Command({"test", "--update", bare});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const Ran t = Command({"test", bare});
    EXPECT_EQ(t.status, 0) << t.out;
    // The update must have written an expectation for everything test looks at, not merely nothing
    // that is wrong.
    EXPECT_THAT(t.out, Not(HasSubstr("unchecked")));
    const std::string once = Read(bare);
    EXPECT_THAT(Command({"test", "--update", bare}).out, HasSubstr("UNCHANGED"));
    EXPECT_EQ(Read(bare), once);
    updated.push_back(bare);

    const qorksrx::sim::Scenario was = ReadBack(e.path().string());
    const qorksrx::sim::Scenario now = ReadBack(bare);
    // Stops the test here if the counts differ, since the loop below uses one index for both
    // lists.
    ASSERT_EQ(now.steps.size(), was.steps.size());
    for (std::size_t i = 0; i < was.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i + 1));
      if (!was.steps[i].expect) continue;
      // Must end the test if it fails, as the expectation is dereferenced two lines below.
      ASSERT_TRUE(now.steps[i].expect);
      const Said a = SaidBy(*was.steps[i].expect);
      const Said b = SaidBy(*now.steps[i].expect);
      // Only the parts the example states are compared, here and below, because an update also
      // writes parts the example left out. An example that gives just a result is held to its
      // result alone.
      if (a.result) {
        EXPECT_EQ(a.result, b.result);
      }
      if (a.sets) {
        EXPECT_EQ(a.sets, b.sets);
      }
      if (a.content) {
        EXPECT_EQ(a.content, b.content);
      }
      if (a.xManager) {
        EXPECT_EQ(a.xManager, b.xManager);
      }
    }
  }
  // Without a lower bound, a wrong or empty examples directory would let the loop above pass
  // without checking anything.
  ASSERT_GE(updated.size(), 16u);
  // The schema holds for the updated files as for the examples.
  std::string command =
      "/usr/bin/python3 -c 'import json, sys, jsonschema; "
      "schema = json.load(open(sys.argv[1])); "
      "[jsonschema.validate(json.load(open(f)), schema) for f in sys.argv[2:]]' '" +
      std::string(QORKSRX_SOURCE_DIR) + "/docs/scenario.schema.json'";
  // Each path is passed as an argument of its own in single quotes, so spaces in the temporary
  // directory do no harm but a single quote in a path would break the command.
  for (const std::string& f : updated) command += " '" + f + "'";
  // validate raises on the first file that does not fit the schema, which makes Python exit with a
  // nonzero status. A missing interpreter or jsonschema module fails the test as well.
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
