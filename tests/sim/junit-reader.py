"""The JUnit XML of `qorksrx-sim test --junit`, read by a JUnit reader of
another project (python3-junitparser, Debian's) and held to what
`test --json` says of the same run.

Runs `test --json --junit` once on every bundled example (examples/*.json)
and the given scenarios, then checks for each file: one suite named by the
file; a case per step, classname the file, named by the step's title; one
failure whose lines are the step's mismatches as `test` prints them, an
error for each step with audit problems, skipped for each unchecked step;
the scenario's own case where it has faults of its own or checks nothing;
times and counts that add up. Then a bad file: an error suite, the others
skipped, status 2.

usage: junit-reader.py QORKSRX_SIM SOURCE_DIR WORK_DIR [SCENARIO...]
"""
import glob
import json
import os
import subprocess
import sys

try:
    import junitparser
except ImportError:
    sys.exit("junit-reader: no junitparser: install python3-junitparser (tools/setup-deps.sh does)")

SCENARIO_CASE = "the scenario as a whole"
problems = []


def check(condition, what):
    if not condition:
        problems.append(what)
    return condition


def shown(text):
    """How the output shows a text of ASCII, controls (as \\xNN) and the
    two characters XML cannot carry (as \\uNNNN); None for a text with
    other characters, which the program's own tests check."""
    if any(ord(c) > 0x7F and c not in "\ufffe\uffff" for c in text):
        return None
    out = ""
    for c in text:
        if ord(c) < 0x20 or ord(c) == 0x7F:
            out += "\\x%02x" % ord(c)
        elif c in "\ufffe\uffff":
            out += "\\u%04x" % ord(c)
        else:
            out += c
    return out


def results_of(case, kind):
    return [r for r in case.result if isinstance(r, kind)]


def check_suite(suite, result, scenario):
    file = result["file"]
    steps = scenario["steps"]
    check(suite.name == file, "%s: the suite is named %r" % (file, suite.name))
    cases = list(suite)
    whole = bool(scenario.get("faults")) or result["checked"] == 0
    if not check(len(cases) == result["steps"] + (1 if whole else 0),
                 "%s: %d cases for %d steps" % (file, len(cases), result["steps"])):
        return
    # The steps that compare nothing here: none of these scenarios has an
    # expectation that compares nothing in its world but "{}".
    unchecked = {i for i, s in enumerate(steps) if not s.get("expect")}
    check(len(unchecked) == result["unchecked"], "%s: unchecked steps %s" % (file, unchecked))
    titles = [s.get("title", "") for s in steps]
    for i, case in enumerate(cases):
        where = "%s: case %d (%r)" % (file, i + 1, case.name)
        check(case.classname == file, where + ": classname %r" % case.classname)
        check(case.time is not None and case.time >= 0, where + ": time %r" % case.time)
        step = i + 1 if i < len(steps) else None
        if step is not None:
            title = titles[i]
            if shown(title) is None:
                pass
            elif title and titles.count(title) == 1:
                check(case.name == shown(title), where + ": not named by its title")
            else:
                check(case.name == (shown(title) + " (step %d)" % step if title else "step %d" % step),
                      where + ": not named by its number")
        else:
            check(case.name == SCENARIO_CASE, where + ": the scenario's case")
        lines = ["qorksrx-sim:%s:%d:%d: %s: %s" % (file, m["line"], m["column"], m["pointer"],
                                                   m["message"])
                 for m in result["mismatches"] if m["step"] == step]
        if step is None and result["checked"] == 0:
            lines.append(file + ": no step compares anything")
        failures = results_of(case, junitparser.Failure)
        if lines:
            if check(len(failures) == 1, where + ": %d failures" % len(failures)):
                check(failures[0].text.split("\n") == lines,
                      where + ": failure %r, not %r" % (failures[0].text, lines))
                check(failures[0].message == lines[0], where + ": message %r" % failures[0].message)
        else:
            check(not failures, where + ": a failure where nothing failed")
        audit = [a["message"] for a in result["audit"] if a["step"] == step]
        errors = results_of(case, junitparser.Error)
        check(len(errors) == (1 if audit else 0), where + ": %d errors" % len(errors))
        skipped = results_of(case, junitparser.Skipped)
        check(len(skipped) == (1 if i in unchecked and not lines and not audit else 0),
              where + ": skipped %r" % skipped)
    # The counts as written are those the reader finds in the cases.
    written = (suite.tests, suite.failures, suite.errors, suite.skipped, suite.time)
    suite.update_statistics()
    found = (suite.tests, suite.failures, suite.errors, suite.skipped, suite.time)
    check(written[:4] == found[:4], "%s: counts %s, the cases make %s" % (file, written, found))
    check(abs(written[4] - sum(c.time for c in cases)) < 1e-5 * (1 + len(cases)),
          "%s: time %s is not the cases'" % (file, written[4]))
    check((found[1] + found[2] == 0) == (result["verdict"] == "PASS"),
          "%s: verdict %s with %d failures and %d errors" % (file, result["verdict"], found[1],
                                                              found[2]))


def main():
    sim, source, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    files = [os.path.relpath(f, source)
             for f in sorted(glob.glob(os.path.join(source, "examples", "*.json")))]
    files += sys.argv[4:]
    xml = os.path.join(work, "results.xml")
    ran = subprocess.run([sim, "test", "--json", "--junit", xml] + files, cwd=source,
                         capture_output=True)
    doc = json.loads(ran.stdout)
    check(ran.returncode == doc["status"], "exit status %d, JSON %d" % (ran.returncode,
                                                                       doc["status"]))
    report = junitparser.JUnitXml.fromfile(xml)
    suites = list(report)
    check(len(suites) == len(files), "%d suites for %d files" % (len(suites), len(files)))
    for suite, result in zip(suites, doc["results"]):
        with open(os.path.join(source, result["file"]), encoding="utf-8") as f:
            check_suite(suite, result, json.load(f))
    totals = (report.tests, report.failures, report.errors, report.skipped)
    check(totals == tuple(sum(getattr(s, a) for s in suites)
                          for a in ("tests", "failures", "errors", "skipped")),
          "totals %s are not the suites'" % (totals,))

    # A bad file among good ones: nothing runs.
    bad = "tests/sim/bad-syntax.json"
    ran = subprocess.run([sim, "test", "--junit", xml, "examples/bike.json", bad], cwd=source,
                         capture_output=True, text=True)
    check(ran.returncode == 2, "bad input: exit status %d" % ran.returncode)
    good, refused = list(junitparser.JUnitXml.fromfile(xml))
    check(all(results_of(c, junitparser.Skipped) for c in good), "bad input: a good file ran")
    [case] = list(refused)
    [error] = results_of(case, junitparser.Error)
    check(refused.name == bad and error.message == ran.stderr.rstrip("\n"),
          "bad input: error %r for %r" % (error.message, ran.stderr))

    for p in problems:
        print("junit-reader: " + p)
    print("junit-reader: %d files, %d cases, %d problems" % (len(files), report.tests,
                                                            len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
