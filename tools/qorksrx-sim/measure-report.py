#!/usr/bin/env python3
"""Measures how a large highlight report opens in headless Chromium (not a test).

    tools/qorksrx-sim/measure-report.py [--sim QORKSRX-SIM] [OBJECTS...]

For each size (default 200000 objects, whose first step lights up 10^5 nodes
of one tree), writes the scenario of make-large-scenario.py, times
`qorksrx-sim report` on it, opens the page in headless Chromium and prints:
the page's size, the nodes of its largest tree and the rows drawn, the
seconds from navigation to the end of the load (the drawing script runs
before the load ends), and the seconds a filter takes to find a node.
Files go to build/report-measure/. Uses the release build by default.
"""
import argparse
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sim", default=os.path.join(root, "build", "release", "tools",
                                                      "qorksrx-sim", "qorksrx-sim"))
    parser.add_argument("--browser")
    parser.add_argument("sizes", nargs="*", type=int, default=[200000])
    args = parser.parse_args()
    browser = cdp.find_browser(args.browser)
    if browser is None:
        sys.exit("measure-report: no Chromium found")
    out = os.path.join(root, "build", "report-measure")
    os.makedirs(out, exist_ok=True)
    with cdp.Browser(browser, timeout=300) as b:
        for n in args.sizes:
            scenario = os.path.join(out, "large-%d.json" % n)
            page = os.path.join(out, "large-%d.html" % n)
            with open(scenario, "w") as f:
                subprocess.run([sys.executable, os.path.join(here, "make-large-scenario.py"),
                                str(n)], stdout=f, check=True)
            start = time.monotonic()
            subprocess.run([args.sim, "report", scenario, "-o", page], check=True,
                           stdout=subprocess.DEVNULL)
            written = time.monotonic() - start
            opened = b.open(page)
            sizes = b.evaluate(SIZES)
            found = b.evaluate(FILTER % '"C%d"' % (n // 4 - 1))
            problems = b.problems()
            print("%d objects: report %.1f MB written in %.1f s; largest tree %d nodes, %d rows "
                  "drawn; opened (load event, drawing done: %s) in %.2f s; filter %.0f ms (%s)%s"
                  % (n, os.path.getsize(page) / 1e6, written, sizes["largest"], sizes["rows"],
                     sizes["ready"], opened, found[0], found[1],
                     "; PROBLEMS: %s" % problems if problems else ""))


if __name__ == "__main__":
    main()
