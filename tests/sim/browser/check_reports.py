#!/usr/bin/env python3
"""Opens highlight reports in headless Chromium and checks what it drew.

    check_reports.py --sim QORKSRX-SIM --out DIR [--browser CHROMIUM]
                     [--screenshot NAME.png] [--hostile] SCENARIO.json...

For each scenario: `qorksrx-sim report` writes DIR/NAME.html; the browser
opens it, and the rendered page must have had no script error, console
error or dialog, and in every step with set expectations each editor's
marked nodes (in its tree and among the paths outside it) must be exactly
what the step expects its selection set and its highlight set to receive,
flags included; the faults that `qorksrx-sim test` says never acted must
be listed, each under its step or, for one of the whole scenario, at the
top of the page. The first scenario's page is saved as a screenshot. With
--hostile, the scenarios' ids and texts try to inject markup or to reorder
and hide text: the page must show them as text, as the terminal output
shows them (controls and bidirectional controls escaped), each in an
isolate, and carry no element or script of theirs. With --large, a
generated scenario of 500 components checks that a wide tree draws its
first rows only, opens whole on request, collapses, that the filter finds a
node that was not drawn, and that the items come in pages with a filter;
and one whose path is thousands of levels deep, that the page stays as wide
as the window and its item's whole path is one click away.

Exit status 0 when every check holds, 1 otherwise (also when no browser is
found: the message says how to install one or how to leave the test out).
"""
import argparse
import json
import os
import subprocess
import sys
import time
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "tools", "qorksrx-sim"))
import importlib  # noqa: E402

unicode_tables = importlib.import_module("make-unicode-tables")

# What the page drew: for each step, each editor's sets and marks, and the
# sets of no editor, read from the data attributes of the rendered DOM.
READ_MARKS = r"""
(() => {
  const marks = (box) => Array.from(box.querySelectorAll('[data-path]')).map(
      r => [r.dataset.path, r.dataset.sel || '', +(r.dataset.hl || 0)]);
  return Array.from(document.querySelectorAll('section.step')).map(sec => ({
    step: +sec.dataset.step,
    editors: Array.from(sec.querySelectorAll('.editor')).map(ed => ({
      name: ed.dataset.editor,
      selection: ed.dataset.selectionSet || null,
      highlight: ed.dataset.highlightSet || null,
      marks: marks(ed),
    })),
    loose: Array.from(sec.querySelectorAll('ul.loose > li')).map(li => ({
      id: li.querySelector('.id').textContent,
      marks: marks(li),
    })),
  }));
})()
"""

# What a page of hostile texts may hold: its own two scripts, and nothing
# that a text of the scenario could have made.
READ_SAFETY = r"""
(() => ({
  scripts: document.scripts.length,
  foreign: Array.from(document.querySelectorAll(
      'img, iframe, object, embed, svg, math, form, link, base, meta[http-equiv="refresh"], ' +
      'script:not(#report-data):not(:last-of-type)')).map(e => e.outerHTML.slice(0, 80)),
  texts: Array.from(document.querySelectorAll('.name, .id, .description, .title, code, .label, .outcome'))
      .map(e => e.textContent),
  notIsolated: Array.from(document.querySelectorAll('.name, .id, .description, .title, code, .label, .outcome'))
      .filter(e => getComputedStyle(e).unicodeBidi !== 'isolate').map(e => e.outerHTML.slice(0, 80)),
  // Characters that would act on the text around them rather than show.
  acting: Array.from(document.body.innerText.matchAll(/[\u0000-\u0008\u000b\u000e-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g))
      .map(m => m[0].codePointAt(0).toString(16)),
  title: document.title,
  ready: document.body.dataset.ready === 'true',
}))()
"""


# The page's links within itself, and those whose target is missing.
READ_LINKS = r"""
(() => {
  const links = Array.from(document.querySelectorAll('a[href^="#"]'));
  return {
    dangling: links.filter(a => !document.getElementById(a.getAttribute('href').slice(1)))
        .map(a => a.getAttribute('href')),
    initial: Array.from(document.querySelectorAll('section.step dd.res.initial'))
        .filter(dd => dd.querySelector('a[href="#about-results"]'))
        .map(dd => +dd.closest('section.step').dataset.step),
  };
})()
"""

# The faults that never acted, as the page lists them: in a step's section
# or at the top of the page.
READ_IDLE = r"""
(() => Array.from(document.querySelectorAll('li.idlefault')).map(li => {
  const sec = li.closest('section.step');
  return {step: sec ? +sec.dataset.step : null, top: !!li.closest('header'),
          pointer: li.dataset.pointer, text: li.textContent};
}))()
"""


def check_idle_faults(name, sim, path, drawn):
    """The page lists exactly the faults that `test` says never acted, each
    where it belongs and saying so."""
    ran = subprocess.run([sim, "test", "--json", path], capture_output=True, text=True)
    try:
        results = json.loads(ran.stdout)["results"]
    except (ValueError, KeyError) as e:
        return 0, ["%s: qorksrx-sim test --json gave no results (%s): %s" %
                   (name, e, ran.stderr.strip())]
    want = sorted((m["step"] or 0, m["pointer"]) for r in results for m in r["mismatches"]
                  if m["kind"] == "fault never acted")
    got = sorted((d["step"] or 0, d["pointer"]) for d in drawn)
    failures = []
    if got != want:
        failures.append("%s: the faults that never acted drawn %s, expected %s (step 0: the "
                        "scenario's)" % (name, got, want))
    for d in drawn:
        if d["step"] is None and not d["top"]:
            failures.append("%s: the scenario's fault %s is not at the top of the page" %
                            (name, d["pointer"]))
        if d["pointer"] not in d["text"] or "never changed a call" not in d["text"]:
            failures.append("%s: the fault %s is drawn as %r" % (name, d["pointer"], d["text"]))
    return len(want), failures


def expand(marks):
    """[path, "1,1", 2] -> sorted [(path, 1), (path, 1), (path, None), (path, None)]."""
    out = []
    for path, flags, highlights in marks:
        for f in (flags.split(",") if flags else []):
            out.append((path, int(f)))
        out.extend([(path, None)] * highlights)
    return sorted(out, key=lambda e: (e[0], -1 if e[1] is None else e[1]))


def expected_marks(received, kind):
    out = []
    for r in received:
        flag = r.get("flag")
        if (kind == "selection") == (flag is not None):
            out.append((r["path"], flag))
    return sorted(out, key=lambda e: (e[0], -1 if e[1] is None else e[1]))


def check_marks(name, scenario, drawn):
    """Compares the drawn marks with the steps' set expectations."""
    failures = []
    checked = 0
    for index, step in enumerate(scenario.get("steps", [])):
        sets = step.get("expect", {}).get("sets")
        page = next((p for p in drawn if p["step"] == index + 1), None)
        if sets is None:
            continue
        if page is None:
            failures.append("%s: step %d is not on the page" % (name, index + 1))
            continue
        for editor in page["editors"]:
            for kind in ("selection", "highlight"):
                set_id = editor[kind]
                if set_id is None:
                    continue
                want = expected_marks(sets.get(set_id, {}).get("received", []), kind)
                got = [m for m in expand(editor["marks"]) if (m[1] is None) == (kind == "highlight")]
                checked += 1
                if got != want:
                    failures.append("%s: step %d, editor %s, %s set %s: drawn %s, expected %s" %
                                    (name, index + 1, editor["name"], kind, set_id, got, want))
        for loose in page["loose"]:
            received = sets.get(loose["id"], {}).get("received", [])
            want = sorted(expected_marks(received, "selection") +
                          expected_marks(received, "highlight"),
                          key=lambda e: (e[0], -1 if e[1] is None else e[1]))
            got = expand(loose["marks"])
            checked += 1
            if got != want:
                failures.append("%s: step %d, set %s of no editor: drawn %s, expected %s" %
                                (name, index + 1, loose["id"], got, want))
    return checked, failures


def _invisible(c):
    """The characters the terminal output escapes beyond ASCII: the same rule
    as the reader's tables, made from the same definitions."""
    if unicodedata.category(chr(c)) in ("Cc", "Cf", "Zs", "Zl", "Zp"):
        return True
    return any(a <= c <= b for a, b in unicode_tables.DEFAULT_IGNORABLE + unicode_tables.BLANK)


def _bidi_control(c):
    return c in (0x061C, 0x200E, 0x200F) or 0x202A <= c <= 0x202E or 0x2066 <= c <= 0x2069


def shown(text):
    """A scenario text as the terminal output (and the page) shows it."""
    out = []
    for ch in text:
        c = ord(ch)
        if c < 0x20 or c == 0x7F:
            out.append("\\x%02x" % c)
        elif (c >= 0x80 and _invisible(c)) or _bidi_control(c):
            out.append(("\\U%08x" if c > 0xFFFF else "\\u%04x") % c)
        else:
            out.append(ch)
    return "".join(out)


def all_texts(value):
    """Every string in a scenario, keys included."""
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from all_texts(v)
    elif isinstance(value, list):
        for v in value:
            yield from all_texts(v)


# A wide tree in the browser: step 1 of make-large-scenario.py marks every
# component under the editor's root.
LARGE = r"""
(async () => {
  const frame = () => new Promise(r => requestAnimationFrame(() => r()));
  const box = document.querySelector('#step-1 .editor');
  const tree = box.querySelector('.tree');
  const rows = () => tree.querySelectorAll('.row').length;
  const marked = () => tree.querySelectorAll('.row[data-path]').length;
  const out = {first: rows(), firstMarked: marked(),
               more: (tree.querySelector('.row.more') || {}).textContent || ''};
  const root = tree.querySelector('.row[data-i="0"] button.tw');
  root.click();
  out.collapsed = rows();
  root.click();
  out.reopened = rows();
  const input = box.querySelector('.filter input');
  input.value = 'C499';
  input.dispatchEvent(new Event('input'));
  await new Promise(r => setTimeout(r, 400));
  const found = tree.querySelectorAll('.row.found');
  out.found = Array.from(found).map(r => r.querySelector('.name').textContent);
  out.foundText = box.querySelector('.found-count').textContent;
  input.value = '';
  input.dispatchEvent(new Event('input'));
  await new Promise(r => setTimeout(r, 400));
  const itemFilter = document.querySelector('#step-1 .filter input[aria-label="find an input item"]');
  out.items = document.querySelectorAll('#step-1 details.item').length;
  itemFilter.value = 'c499';
  itemFilter.dispatchEvent(new Event('input'));
  await new Promise(r => setTimeout(r, 400));
  out.itemsFound = Array.from(document.querySelectorAll('#step-1 details.item .label'))
      .map(e => e.textContent);
  const all = tree.querySelector('.row.more button');
  out.button = all ? all.textContent : '';
  if (all) all.click();
  await frame();
  out.all = marked();
  return out;
})()
"""


def check_large(b, sim, out_dir, failures):
    here = os.path.dirname(os.path.abspath(__file__))
    maker = os.path.join(here, "..", "..", "..", "tools", "qorksrx-sim", "make-large-scenario.py")
    scenario = os.path.join(out_dir, "large.json")
    with open(scenario, "w") as f:
        subprocess.run([sys.executable, maker, "1000"], stdout=f, check=True)
    page = os.path.join(out_dir, "large.html")
    subprocess.run([sim, "report", scenario, "-o", page], check=True, stdout=subprocess.DEVNULL)
    start = time.monotonic()
    b.open(page)
    opened = time.monotonic() - start
    got = b.evaluate(LARGE)
    failures.extend("large: %s" % p for p in b.problems())
    # The root, 200 components with a mark, the line that offers the rest.
    want = {"first": 202, "firstMarked": 200, "collapsed": 1, "reopened": 202,
            "found": ["C499"], "all": 500, "button": "show them",
            "items": 200, "itemsFound": ["path 500: C499"]}
    for key, value in want.items():
        if got[key] != value:
            failures.append("large: %s is %r, expected %r" % (key, got[key], value))
    if "300 more nodes (300 with a mark in or below them)" not in got["more"]:
        failures.append("large: the line for the rest says %r" % got["more"])
    if got["foundText"] != "1 node found":
        failures.append("large: the filter says %r" % got["foundText"])
    print("large: %d bytes, opened in %.2f s, first rows %d, all marked rows %d, filter: %s" %
          (os.path.getsize(page), opened, got["first"], got["all"], got["foundText"]))


# A path thousands of levels deep: how wide the page is, before and after
# its item opens, and the whole path inside the item.
DEEP = r"""
(async () => {
  const frame = () => new Promise(r => requestAnimationFrame(() => r()));
  const items = document.querySelector('#step-1 .items');
  const width = () => ({page: document.documentElement.scrollWidth, items: items.scrollWidth,
                        window: window.innerWidth});
  const out = {closed: width()};
  const summary = items.querySelector('details.item > summary');
  out.label = summary.querySelector('.label').textContent;
  const details = summary.parentElement;
  const toggled = new Promise(r => details.addEventListener('toggle', r, {once: true}));
  summary.click();
  await toggled;
  await frame();
  out.open = width();
  const whole = items.querySelector('details.item .wholepath .id');
  out.whole = whole ? whole.textContent : null;
  return out;
})()
"""


def check_deep(b, sim, out_dir, failures, levels=3000):
    ids = ["L%d" % k for k in range(levels)]
    objects = [{"id": "Bike", "kind": "treeNode", "nodeType": 1},
               {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]}]
    objects += [{"id": i, "kind": "component"} for i in ids[:-1]]
    objects.append({"id": ids[-1], "kind": "component", "buildChain": ["Bike"] + ids})
    scenario = os.path.join(out_dir, "deep.json")
    with open(scenario, "w") as f:
        json.dump({"objects": objects, "steps": [
            {"call": "XHighlightInKSREditor", "editor": "Structure", "paths": [ids], "mode": 3}]}, f)
    page = os.path.join(out_dir, "deep.html")
    subprocess.run([sim, "report", scenario, "-o", page], check=True, stdout=subprocess.DEVNULL)
    b.open(page)
    got = b.evaluate(DEEP)
    failures.extend("deep: %s" % p for p in b.problems())
    for state in ("closed", "open"):
        w = got[state]
        if w["page"] > w["window"] or w["items"] > w["window"]:
            failures.append("deep: with the item %s the page is %d pixels wide, its items %d, "
                            "in a window of %d" % (state, w["page"], w["items"], w["window"]))
    if len(got["label"]) > 200:
        failures.append("deep: the item's label is %d characters long" % len(got["label"]))
    if got["whole"] != "/".join(ids):
        failures.append("deep: the opened item shows %r, not its whole path" %
                        (got["whole"] or "")[:80])
    print("deep: %d levels, page %d pixels wide (item open: %d), label %r" %
          (levels, got["closed"]["page"], got["open"]["page"], got["label"][:120]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sim", required=True, help="the qorksrx-sim program")
    parser.add_argument("--out", required=True, help="folder for the reports and the screenshot")
    parser.add_argument("--browser", help="Chromium (a path or a name on PATH)")
    parser.add_argument("--screenshot", help="file name of the first report's screenshot")
    parser.add_argument("--hostile", action="store_true",
                        help="the scenarios try to inject markup and script")
    parser.add_argument("--large", action="store_true",
                        help="also check a generated wide tree: paging, collapsing, the filter")
    parser.add_argument("scenarios", nargs="*")
    args = parser.parse_args()

    browser = cdp.find_browser(args.browser)
    if browser is None:
        named = args.browser or os.environ.get("QORKSRX_CHROMIUM")
        print("check_reports: no Chromium found (%s). Install Debian's chromium "
              "(tools/setup-deps.sh does), name one with -DQORKSRX_CHROMIUM=PATH, or, on a "
              "machine without a browser, configure with -DQORKSRX_BROWSER_TESTS=OFF to leave "
              "this test out." % ("%r is not there" % named if named
                                  else "neither chromium nor chromium-browser is on PATH"))
        return 1
    os.makedirs(args.out, exist_ok=True)
    failures = []
    with cdp.Browser(browser) as b:
        for index, path in enumerate(args.scenarios):
            name = os.path.splitext(os.path.basename(path))[0]
            page = os.path.join(args.out, name + ".html")
            ran = subprocess.run([args.sim, "report", path, "-o", page], capture_output=True,
                                 text=True)
            if ran.returncode != 0:
                failures.append("%s: qorksrx-sim report exited %d: %s" %
                                (name, ran.returncode, ran.stderr.strip()))
                continue
            seconds = b.open(page)
            ready = b.evaluate("document.body.dataset.ready === 'true'")
            problems = b.problems()
            if not ready:
                failures.append("%s: the page did not finish drawing" % name)
            failures.extend("%s: %s" % (name, p) for p in problems)
            with open(path, encoding="utf-8") as f:
                scenario = json.load(f)
            checked, mark_failures = check_marks(name, scenario, b.evaluate(READ_MARKS))
            failures.extend(mark_failures)
            idle, idle_failures = check_idle_faults(name, args.sim, path, b.evaluate(READ_IDLE))
            failures.extend(idle_failures)
            links = b.evaluate(READ_LINKS)
            failures.extend("%s: a link to %s, which is not on the page" % (name, href)
                            for href in links["dangling"])
            # The default example's instance steps say why they return E_FAIL.
            if name == "bike" and links["initial"] != [1, 2, 3, 5]:
                failures.append("bike: the steps that explain their E_FAIL are %s, expected "
                                "[1, 2, 3, 5]" % links["initial"])
            print("%s: %d bytes, opened in %.2f s, %d sets checked, %d idle fault(s), "
                  "%d problem(s)" %
                  (name, os.path.getsize(page), seconds, checked, idle,
                   len(problems) + len(mark_failures) + len(idle_failures) + (0 if ready else 1)))
            if args.hostile:
                safety = b.evaluate(READ_SAFETY)
                if safety["scripts"] != 2:
                    failures.append("%s: %d scripts on the page, expected its own 2" %
                                    (name, safety["scripts"]))
                if safety["foreign"]:
                    failures.append("%s: elements made from scenario text: %s" %
                                    (name, safety["foreign"]))
                drawn = "\n".join(safety["texts"]) + "\n" + safety["title"]
                for text in set(all_texts(scenario)):
                    if ("<" in text or shown(text) != text) and shown(text) not in drawn:
                        failures.append("%s: the text %r is not shown as text" % (name, text))
                if safety["acting"]:
                    failures.append("%s: characters that act on the text around them: %s" %
                                    (name, sorted(set(safety["acting"]))))
                if safety["notIsolated"]:
                    failures.append("%s: scenario text outside an isolate: %s" %
                                    (name, safety["notIsolated"][:3]))
            if index == 0 and args.screenshot:
                shot = os.path.join(args.out, args.screenshot)
                # The page down to the end of its first step, with the
                # calls of its first input item open (its first group only).
                b.evaluate("new Promise(done => {"
                           " const d = document.querySelector('#step-1 details.item');"
                           " if (!d) return done(false);"
                           " d.addEventListener('toggle', () => {"
                           "  d.querySelectorAll('details.group').forEach("
                           "   (g, k) => { g.open = k === 0; });"
                           "  requestAnimationFrame(() => done(true)); }, {once: true});"
                           " d.open = true; })")
                failures.extend("%s: %s" % (name, p) for p in b.problems() if p not in problems)
                bottom = b.evaluate("Math.ceil(document.getElementById('step-1')"
                                    ".getBoundingClientRect().bottom + window.scrollY)")
                b.screenshot(shot, height=min(max(bottom, 600), 3000))
                print("%s: screenshot %s" % (name, shot))
        if args.large:
            check_large(b, args.sim, args.out, failures)
            check_deep(b, args.sim, args.out, failures)
    for f in failures:
        print("FAIL " + f)
    print("check_reports: %d scenario(s), %s" %
          (len(args.scenarios), "%d failure(s)" % len(failures) if failures else "all drawn as expected"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
