#!/usr/bin/env python3
"""Measures how a large highlight report opens in headless Chromium (not a test).

    tools/qorksrx-sim/measure-report.py [--sim QORKSRX-SIM] [--bushy B] [OBJECTS...]

For each size (default 200000 objects, whose first step lights up 10^5 nodes
of one tree), writes the scenario of make-large-scenario.py (with --bushy,
also a declared tree of branching B, three levels under its root, with a
component under every tenth leaf; 46 makes 99,499 nodes), times
`qorksrx-sim report` on it, opens the page in headless Chromium and prints:
the page's size, the nodes of its largest tree and the rows drawn, the
seconds from navigation to the end of the load (the drawing script runs
before the load ends), and the seconds a filter takes to find a node.
Files go to build/report-measure/. Uses the release build by default.
"""
import argparse
import json
import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, os.path.join(root, "tests", "sim", "browser"))
import cdp  # noqa: E402

SIZES = r"""
(() => {
  const data = JSON.parse(document.getElementById('report-data').textContent);
  let largest = 0;
  for (const s of data.steps) for (const e of s.editors) if (e.tree) largest = Math.max(largest, e.tree.n.length);
  return {largest: largest, rows: document.querySelectorAll('.tree .row').length,
          ready: document.body.dataset.ready === 'true'};
})()
"""

FILTER = r"""
new Promise(done => {
  const input = document.querySelector('.filter input');
  const said = input.parentElement.querySelector('.found-count');
  const start = performance.now();
  input.value = %s;
  input.dispatchEvent(new Event('input'));
  const wait = () => said.textContent ? done([performance.now() - start - 150, said.textContent])
                                      : setTimeout(wait, 10);
  wait();
})
"""


def bushy(b):
    """A declared tree of branching b, three levels below the root, and a
    component under every tenth leaf, all of them selected in one step."""
    objs = [{"id": "Root", "kind": "treeNode", "nodeType": 1,
             "children": ["A%d" % i for i in range(b)]},
            {"id": "Structure", "kind": "editor", "rootChain": ["Root"]}]
    paths = []
    for i in range(b):
        objs.append({"id": "A%d" % i, "kind": "treeNode", "nodeType": 2,
                     "children": ["A%d.%d" % (i, j) for j in range(b)]})
        for j in range(b):
            objs.append({"id": "A%d.%d" % (i, j), "kind": "treeNode", "nodeType": 3,
                         "children": ["A%d.%d.%d" % (i, j, k) for k in range(b)]})
            for k in range(b):
                leaf = "A%d.%d.%d" % (i, j, k)
                objs.append({"id": leaf, "kind": "treeNode", "nodeType": 4})
                if k % 10 == 0:
                    objs.append({"id": "P" + leaf, "kind": "component",
                                 "buildChain": ["Root", "A%d" % i, "A%d.%d" % (i, j), leaf]})
                    paths.append(["P" + leaf])
    return {"description": "a declared tree of branching %d" % b, "objects": objs,
            "steps": [{"call": "XHighlightInKSREditor", "editor": "Structure", "paths": paths,
                       "mode": 3}]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sim", default=os.path.join(root, "build", "release", "tools",
                                                      "qorksrx-sim", "qorksrx-sim"))
    parser.add_argument("--browser")
    parser.add_argument("--bushy", type=int, help="also a declared tree of this branching")
    parser.add_argument("sizes", nargs="*", type=int)
    args = parser.parse_args()
    if not args.sizes and not args.bushy:
        args.sizes = [200000]
    browser = cdp.find_browser(args.browser)
    if browser is None:
        sys.exit("measure-report: no Chromium found")
    out = os.path.join(root, "build", "report-measure")
    os.makedirs(out, exist_ok=True)
    runs = [("large-%d" % n, n) for n in args.sizes]
    if args.bushy:
        runs.append(("bushy-%d" % args.bushy, None))
    with cdp.Browser(browser, timeout=300) as b:
        for name, n in runs:
            scenario = os.path.join(out, name + ".json")
            page = os.path.join(out, name + ".html")
            with open(scenario, "w") as f:
                if n is None:
                    json.dump(bushy(args.bushy), f)
                else:
                    subprocess.run([sys.executable, os.path.join(here, "make-large-scenario.py"),
                                    str(n)], stdout=f, check=True)
            start = time.monotonic()
            subprocess.run([args.sim, "report", scenario, "-o", page], check=True,
                           stdout=subprocess.DEVNULL)
            written = time.monotonic() - start
            opened = b.open(page)
            sizes = b.evaluate(SIZES)
            target = "C%d" % (n // 4 - 1) if n is not None else "A%d.%d.%d" % ((args.bushy - 1,) * 3)
            found = b.evaluate(FILTER % json.dumps(target))
            problems = b.problems()
            print("%s: report %.1f MB written in %.1f s; largest tree %d nodes, %d rows "
                  "drawn; opened (load event, drawing done: %s) in %.2f s; filter %.0f ms (%s)%s"
                  % (name, os.path.getsize(page) / 1e6, written, sizes["largest"], sizes["rows"],
                     sizes["ready"], opened, found[0], found[1],
                     "; PROBLEMS: %s" % problems if problems else ""))


if __name__ == "__main__":
    main()
