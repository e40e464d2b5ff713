#!/usr/bin/env python3
"""Writes docs/performance.md from the results of tools/bench.

    tools/bench-report.py RESULTS_DIR > docs/performance.md

RESULTS_DIR holds timings.json (Google Benchmark), callgrind/*.out* and
callgrind/*.log (qorksrx_bench --count under callgrind), allocator/*.out*
(qorksrx_bench_allocs --count under callgrind: what the counting allocator
would add), allocs.json (qorksrx_bench_allocs --allocs) and heap.json
(qorksrx_bench_allocs --heap). Sections written by other benchmarks go in
RESULTS_DIR/sections/*.md (each starting with its "## " heading) and are
added after this report's own; with --keep FILE, the "## " sections of FILE
(the docs/performance.md being replaced) that neither this report nor a
sections/ file writes are kept as they were.
"""
import datetime
import glob
import json
import os
import platform
import re
import subprocess
import sys

DESCRIPTIONS = {
    "Driver_Mode1": "`XHighlightInKSREditor`, mode 1: N paths to plain components, one in ten not "
                    "loaded; the selection set is emptied and refilled",
    "Driver_Mode2": "`XHighlightInKSREditor`, mode 2: the same paths into the highlight set",
    "Driver_Mode3": "`XHighlightInKSREditor`, mode 3: the same paths, added without notification, "
                    "one `DispatchChange` at the end",
    "Selection_Components_1Win": "`XHighlightSelection`, mode 1: N picked components, a layout of "
                                 "1 window",
    "Selection_Components_4Win": "the same over 4 windows (each editor receives the N paths)",
    "Selection_Components_16Win": "the same over 16 windows",
    "Selection_InstancesMode3_1Win": "`XHighlightSelection`, mode 3: N picked instances (each with "
                                     "a reference of its own), 1 window",
    "Selection_InstancesMode3_4Win": "the same over 4 windows",
    "Selection_InstancesMode3_16Win": "the same over 16 windows",
    "RFLPEditor_HalfLoaded": "`XHighlightInRFLPEditor`: N paths, every second leaf not loaded; "
                             "the loaded half goes on to the driver in mode 1",
    "RFLPEntity_10Comp_10Occ": "`HighlightRFLPEntity`: a reference with N/100 instances "
                               "under a node of 10 components, 10 occurrences per instance "
                               "and component (N path elements; the size in the name is the "
                               "number of instances); both sides empty the selection set "
                               "first, as the member's caller does",
}

# The library's own heap allocations each flow may make per item. The RFLP
# editor entry allocates its found flags once a call: one per item at the
# smallest size.
ALLOWED_OWN = {"Selection_": 2, "RFLPEditor_": 1}


def allowed_own(flow):
    for prefix, n in ALLOWED_OWN.items():
        if flow.startswith(prefix):
            return n
    return 0


def split(name):
    """'Driver_Mode1_Floor/1000' -> ('Driver_Mode1', True, 1000)."""
    base, size = name.rsplit("/", 1)
    floor = base.endswith("_Floor")
    if floor:
        base = base[: -len("_Floor")]
    return base, floor, int(size)


def median(values):
    values = sorted(values)
    n = len(values)
    return values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2


def read_timings(path):
    """The median over the rounds of each flow, floor and size, with the spread."""
    with open(path) as f:
        data = json.load(f)
    rounds = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            raise SystemExit("benchmark %s failed: %s" % (b["name"], b.get("error_message")))
        if b.get("run_type", "iteration") != "iteration":
            continue
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        items = b["items"]
        batch = b.get("calls_per_iteration", 1)
        rounds.setdefault(split(b.get("run_name", b["name"])), []).append({
            "seconds_per_item": b["real_time"] * unit / items / batch,
            "items": items,
            "calls": b.get("calls", b["iterations"]),
            "hw_instructions": b["INSTRUCTIONS"] / items / batch if "INSTRUCTIONS" in b else None,
        })
    runs = {}
    for key, entries in rounds.items():
        run = dict(entries[0])
        times = [e["seconds_per_item"] for e in entries]
        run["seconds_per_item"] = median(times)
        # The whole range of the rounds, as a share of their median.
        run["spread"] = (max(times) - min(times)) / run["seconds_per_item"]
        run["calls"] = min(e["calls"] for e in entries)
        run["rounds"] = len(entries)
        runs[key] = run
    return data["context"], runs


def read_allocations(path):
    """{(flow, floor, size): {"allocs": per item, "own_allocs": per item}}."""
    allocations = {}
    for line in open(path):
        line = line.strip()
        if line:
            d = json.loads(line)
            allocations[split(d["name"])] = {"allocs": d["allocs_per_item"],
                                             "own_allocs": d["own_allocs_per_item"]}
    return allocations


def instructions_by_object(path):
    """{object file: self instructions} of one callgrind dump."""
    names, current, skip, totals, positions = {}, None, False, {}, 1
    for line in open(path, errors="replace"):
        if skip:
            skip = False
            continue
        if line.startswith("positions:"):
            positions = len(line.split()) - 1
            continue
        m = re.match(r"^(c?ob)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if m:
            if m.group(3):
                names[m.group(2)] = m.group(3)
            if m.group(1) == "ob":
                current = m.group(2)
            continue
        if line.startswith("calls="):
            skip = True  # the next line is the call's inclusive cost
            continue
        if line[:1] in "0123456789+-*" and current is not None:
            parts = line.split()
            if len(parts) > positions:
                totals[current] = totals.get(current, 0) + int(parts[positions])
    return {os.path.basename(names.get(k, k)): v for k, v in totals.items()}


def read_callgrind(directory):
    """{(flow, floor, size): {event: count, "objects": {object: self Ir}}} and
    the items of each run."""
    counts, items = {}, {}
    for log in glob.glob(os.path.join(directory, "*.log")):
        for line in open(log):
            m = re.match(r"^(\S+/\d+) items=(\d+)$", line.strip())
            if m:
                items[split(m.group(1))] = int(m.group(2))
            elif re.match(r"^\S+/\d+ items=\d+ ", line):
                raise SystemExit("counting run failed: " + line.strip())
    for out in glob.glob(os.path.join(directory, "*.out*")):
        trigger, events = None, None
        for line in open(out, errors="replace"):
            if line.startswith("desc: Trigger: Client Request: "):
                trigger = line[len("desc: Trigger: Client Request: "):].strip()
            elif line.startswith("events: "):
                events = line.split()[1:]
            elif line.startswith("summary: ") and trigger and events:
                values = [int(v) for v in line.split()[1:]]
                cache = os.path.basename(out).startswith("cache.")
                entry = counts.setdefault(split(trigger), {})
                entry.update({("cache:" if cache else "") + e: v for e, v in zip(events, values)})
                if not cache:
                    entry["objects"] = instructions_by_object(out)
                break
    return counts, items


def read_heap(path):
    sides = {}
    for line in open(path):
        line = line.strip()
        if line:
            d = json.loads(line)
            sides[d["side"]] = d
    return sides


def command(*args):
    try:
        return subprocess.run(args, capture_output=True, text=True, check=False).stdout.strip()
    except OSError:
        return ""


def machine(context):
    cpu = ""
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    memory = ""
    for line in open("/proc/meminfo"):
        if line.startswith("MemTotal"):
            memory = "%.0f GiB" % (int(line.split()[1]) / 1024 / 1024)
    caches = ", ".join(
        "L%d%s %s KiB" % (c["level"], {"Data": "d", "Instruction": "i"}.get(c["type"], ""),
                          c["size"] // 1024)
        for c in context.get("caches", []))
    virt = command("systemd-detect-virt") or "unknown"
    compiler = command("g++", "--version").splitlines()
    return [
        "- CPU: %s, %d logical CPUs at %.0f MHz (as reported), caches %s" %
        (cpu, context.get("num_cpus", 0), context.get("mhz_per_cpu", 0), caches),
        "- Memory: %s; kernel %s; virtualisation: %s" % (memory, platform.release(), virt),
        "- Compiler: %s, release preset (-O3); Google Benchmark %s" %
        (compiler[0] if compiler else "?",
         context.get("library_version") or
         command("dpkg-query", "-W", "-f=${Version}", "libbenchmark-dev") or "?"),
        "- Run on %s, at commit %s" % (context.get("date", datetime.datetime.now().isoformat()),
                                      tree()),
    ]


def tree():
    """The commit measured, and whether the tree had changes of its own."""
    commit = command("git", "rev-parse", "--short=7", "HEAD")
    if not commit:
        return "(not a git checkout)"
    changed = command("git", "status", "--porcelain", "--untracked-files=no", "--", "src",
                      "platform", "simhost", "bench", "include")
    return "`%s`%s" % (commit, " with changes of its own to the measured sources" if changed else "")


def fmt_time(seconds):
    if seconds >= 1e-6:
        return "%.3f µs" % (seconds * 1e6)
    return "%.0f ns" % (seconds * 1e9)


# Objects of a callgrind dump, by what they are.
def is_library(obj):
    return obj.startswith("QORKSRXHighlightServices")


def is_program(obj):
    return obj.startswith("qorksrx_bench")


def is_host(obj):
    return obj.startswith("QORSimHost")


def is_runtime(obj):
    return obj.startswith(("libc.so", "libc-", "ld-linux", "libstdc++", "libm.so", "libgcc_s"))


# Why a flow's own code stays above the goal, where it does: the instructions
# that remain and why they stay. Written from the figures of a run; the
# report prints the explanation of a flow only while it is above the goal.
_INSTANCES = (
    "each picked instance crosses two places where the library keeps a boundary the floor's "
    "single loop does not have. In the driver, the instance and then its reference are each "
    "looked up as RFLP entities by the library's lookup entry, the one the exported "
    "`FindRFLPUINode` also calls; for each path that is two calls of the lookup, each a call "
    "frame with its saved registers, and the release of the fallback's occurrences by their "
    "holder, a call of its own (418 instructions of the library's against 371 of the floor's "
    "per path at 10^5, where the floor has the lookup in line). In the conversion, each "
    "identifier's paths are freed by the shared helper of `PLMIDPaths.cpp`, and the holders of "
    "the instance, its reference and their components check again at scope end what an "
    "explicit release in the host's order already gave back (172 against 140 per picked "
    "object). The lookup serves the host's member and both ways of the instance branch; the "
    "holders' checks are what keeps every reference given back once on every path, raising "
    "ones included.")
EXPLANATIONS = {
    "Selection_InstancesMode3_1Win": _INSTANCES,
    "Selection_InstancesMode3_4Win": "as for one window; the conversion is made once, the driver "
                                     "runs once per window.",
    "Selection_InstancesMode3_16Win": "as for one window; the conversion is made once, the driver "
                                      "runs once per window.",
}

OWN_GOAL = 1.15


def shares(objects, own):
    """Library (or floor) own, host, C and C++ runtime, and the rest, as shares."""
    total = float(sum(objects.values()))
    if not total:
        return None
    host = sum(v for k, v in objects.items() if is_host(k))
    runtime = sum(v for k, v in objects.items() if is_runtime(k))
    return own / total, host / total, runtime / total, 1 - (own + host + runtime) / total


def pct(x):
    return "%.1f %%" % (100 * x) if x is not None else "-"


def read_sections(text):
    """[(heading, text)] of the "## " sections of a markdown text."""
    sections, current = [], None
    for line in text.splitlines():
        if line.startswith("## "):
            current = [line[3:].strip(), [line]]
            sections.append(current)
        elif current is not None:
            current[1].append(line)
    return [(h, "\n".join(body).rstrip() + "\n") for h, body in sections]


def main():
    args = sys.argv[1:]
    keep = None
    if len(args) >= 2 and args[0] == "--keep":
        keep, args = args[1], args[2:]
    results = args[0]
    context, timings = read_timings(os.path.join(results, "timings.json"))
    allocations = read_allocations(os.path.join(results, "allocs.json"))
    counts, count_items = read_callgrind(os.path.join(results, "callgrind"))
    allocator_counts, allocator_items = ({}, {})
    if os.path.isdir(os.path.join(results, "allocator")):
        allocator_counts, allocator_items = read_callgrind(os.path.join(results, "allocator"))
    heap = read_heap(os.path.join(results, "heap.json"))

    flows = []
    for (flow, _, _) in timings:
        if flow not in flows:
            flows.append(flow)

    def instr(flow, floor, size):
        c = counts.get((flow, floor, size))
        n = count_items.get((flow, floor, size))
        return c["Ir"] / n if c and n and "Ir" in c else None

    def own(flow, floor, size):
        """Self instructions per item of the side's own code: the library's
        object, or for a floor the benchmark program (which holds it)."""
        objects = counts.get((flow, floor, size), {}).get("objects")
        n = count_items.get((flow, floor, size))
        if not objects or not n:
            return None
        test = is_program if floor else is_library
        return sum(v for k, v in objects.items() if test(k)) / n

    def side_shares(flow, floor, size):
        objects = counts.get((flow, floor, size), {}).get("objects")
        n = count_items.get((flow, floor, size))
        if not objects or not n:
            return None
        o = own(flow, floor, size) * n
        return shares(objects, o)

    def allocator_share(flow):
        """Share of the counting allocator in a library call of the flow at its
        smallest size, with qorksrx_bench_allocs under callgrind."""
        keys = sorted(s for (f, fl, s) in allocator_counts if f == flow and not fl)
        if not keys:
            return None
        objects = allocator_counts[(flow, False, keys[0])].get("objects")
        total = float(sum(objects.values())) if objects else 0
        return sum(v for k, v in objects.items() if is_program(k)) / total if total else None

    def alloc(flow, floor, size, key):
        a = allocations.get((flow, floor, size))
        return a[key] if a else None

    def fmt_alloc(value):
        return "%.3f" % value if value is not None else "-"

    def goal_size(flow):
        # The size whose items are closest to 10^5.
        sizes = sorted({s for (f, _, s) in timings if f == flow})
        return min(sizes, key=lambda s: abs(timings[(flow, False, s)]["items"] - 1e5))

    rounds = max(r["rounds"] for r in timings.values())
    min_calls = min(r["calls"] for r in timings.values())
    out = []
    w = out.append
    w("# Performance")
    w("")
    w("Written by `tools/bench` (do not edit by hand). Every flow of the library is measured side by "
      "side with its *floor*: a plain loop in the benchmark program that makes the same platform "
      "calls and the same allocations in the same order, without the library "
      "(`bench/Floors.cpp`; the test `qorksrx_floor_tests` keeps each floor's journal equal to its "
      "flow's). The floor is what the host alone costs, and the cheapest code a person would "
      "write for those calls.")
    w("")
    w("**What these figures are.** Nearly all of the time and of the instructions of a call is the "
      "simulated host's own work, not the library's: looking objects, facets and identifiers up in "
      "hash tables, counting references, building heap path elements, the sets holding and "
      "releasing them. Over the whole call a flow and its floor differ by well under 1 %, which "
      "says little about the library's code. So the library's own code is measured against the "
      "floor's own code: the instructions that run in the library's object against those that run "
      "in the floor's (the benchmark program), per item. That ratio is the library's overhead "
      "over hand-written calls; the whole-call ratios, the shares and the absolute figures are "
      "shown beside it. Absolute figures say how fast the simulated host is; the real host's "
      "services will cost what they cost.")
    w("")
    w("## Machine")
    w("")
    out.extend(machine(context))
    w("")
    w("## How it is measured")
    w("")
    w("- Time: Google Benchmark, wall-clock time per item (path, picked object or path "
      "element), the median of %d rounds in which the flow and its floor take turns; the spread "
      "is the range of the rounds (largest minus smallest) as a share of their median. Every "
      "round makes at least %d calls: where one call takes longer than a round's minimum time "
      "(0.5 s), each timed iteration makes several calls. A flow and its floor share one world "
      "per size; one untimed call first, so that every timed call empties a set that the call "
      "before filled. The worlds journal nothing, their sets keep no record "
      "(`SetRecordingSets(false)`) and released path elements are freed at once, so that a world "
      "does not grow from call to call." % (rounds, min_calls))
    w("- The machine may be shared with other work while the benchmarks run: time ratios carry "
      "noise either way (a ratio below 1 is noise), as much as the spread of the rounds shows; "
      "the instruction counts carry none.")
    w("- Instructions: this machine gives no access to hardware counters (`perf stat` reports "
      "them as not supported), so they come from callgrind: `qorksrx_bench --count` makes one "
      "warm-up call and then one counted call of each flow and floor at each size, framed by "
      "callgrind's client requests, each side in a child process forked from the same world "
      "(so that the C library's allocator starts from the same heap for both). The counts are "
      "exact and repeatable. *Own* instructions are callgrind's self cost by object file: the "
      "library's shared object for a flow, the benchmark program for a floor.")
    w("- Allocations: `qorksrx_bench_allocs`, the same flows with a counting `operator new`, one "
      "warmed-up call of each side at each size. *Own* allocations are those whose caller is the "
      "library's code (for a floor: the benchmark program's code, which makes in the library's "
      "stead the allocations the library makes); all the others are the host's (collections "
      "growing, identifiers registered, path elements and their chains). The counting allocator "
      "is linked into that program only: in the timed and counted program every allocation goes "
      "straight to the C library's.")
    w("")

    # ---- goals
    w("## Goals")
    w("")
    w("At the size closest to 10^5 items. *Own code* is the library's own instructions per item "
      "against the floor's own; *whole call* counts every instruction of the call, the host's "
      "included. The shares split the library's call: its own code, the simulated host, the C "
      "and C++ runtime (libc, libstdc++, the dynamic loader), and what the counting allocator "
      "takes of a call where it is linked in (`qorksrx_bench_allocs`, smallest size; it is not in "
      "any other figure).")
    w("")
    w("| Flow | own code: library / floor per item | whole call flow/floor "
      "| time flow/floor (spread) | instructions/item, spread over sizes "
      "| library allocations/item (allowed) | shares: library, host, runtime "
      "| counting allocator, where linked |")
    w("| --- | --- | --- | --- | --- | --- | --- | --- |")
    failures, above = [], []
    for flow in flows:
        sizes = sorted({s for (f, fl, s) in timings if f == flow and not fl})
        counted = [s for s in sizes if instr(flow, False, s)]
        per = [instr(flow, False, s) for s in counted]
        spread = (max(per) / min(per) - 1) * 100 if per else float("nan")
        g = goal_size(flow)
        li, fi = instr(flow, False, g), instr(flow, True, g)
        iratio = li / fi if li and fi else float("nan")
        lo, fo = own(flow, False, g), own(flow, True, g)
        oratio = lo / fo if lo and fo else float("nan")
        lt, ft = timings[(flow, False, g)], timings[(flow, True, g)]
        tratio = lt["seconds_per_item"] / ft["seconds_per_item"]
        own_allocs = max((a for a in (alloc(flow, False, s, "own_allocs") for s in sizes)
                          if a is not None), default=float("nan"))
        ok = (spread <= 5 and iratio <= 1.02 and tratio <= 1.10 and
              own_allocs <= allowed_own(flow) + 1e-9)
        if not ok:
            failures.append(flow)
        if not oratio <= OWN_GOAL:
            above.append(flow)
        sh = side_shares(flow, False, g)
        w("| %s | %s / %s = **%.2f** | %.4f | %.3f (%.1f %%, %.1f %%) | %.1f %% (%s..%s items) "
          "| %.3f (%d) | %s | %s |" %
          (flow, "%.0f" % lo if lo else "-", "%.0f" % fo if fo else "-", oratio, iratio, tratio,
           100 * lt["spread"], 100 * ft["spread"], spread,
           "{:,}".format(count_items.get((flow, False, counted[0]), 0) if counted else 0),
           "{:,}".format(count_items.get((flow, False, counted[-1]), 0) if counted else 0),
           own_allocs,
           allowed_own(flow), ", ".join(pct(x) for x in sh[:3]) if sh else "-",
           pct(allocator_share(flow))))
    w("")
    w("Goals: the library's own code at most %.2f times the floor's own; over the whole call, "
      "instructions per item flat within 5 %%, flow/floor at most 1.02 in instructions and 1.10 "
      "in time; no allocation of the library per path in the driver and its branches, two per "
      "picked object in the selection (the identifier's copy and its path). %s %s" % (
          OWN_GOAL,
          "Every flow's own code meets its goal." if not above else
          "Own code above the goal: " + ", ".join(above) + " (see below).",
          "Every flow meets the whole-call goals." if not failures else
          "Whole-call goals not met by: " + ", ".join(failures) + "."))
    w("")
    if above:
        w("Where the own code stays above the goal:")
        w("")
        for flow in above:
            w("- **%s**: %s" % (flow, EXPLANATIONS.get(flow, "not explained yet.")))
        w("")
    w("Where instructions per item rise with the size, they rise alike on both sides, flow and "
      "floor, so the rise is the host's (its hash tables and the heap growing with the world), "
      "not the library's.")
    w("")

    # ---- per flow
    w("## Flows")
    w("")
    w("Per size: time per item of each side (median of the rounds, spread in brackets) and the "
      "fewest calls a round made; instructions per item over the whole call and in each side's "
      "own code; allocations per item.")
    w("")
    for flow in flows:
        w("### %s" % flow)
        w("")
        if DESCRIPTIONS.get(flow):
            w(DESCRIPTIONS[flow])
            w("")
        w("| items | time/item | floor | ratio | calls/round | instructions/item | floor | ratio "
          "| own code | floor's own | ratio | allocations/item | floor | library's own |")
        w("| ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: "
          "| ---: | ---: |")
        for s in sorted({s for (f, fl, s) in timings if f == flow and not fl}):
            lt, ft = timings[(flow, False, s)], timings[(flow, True, s)]
            li, fi = instr(flow, False, s), instr(flow, True, s)
            lo, fo = own(flow, False, s), own(flow, True, s)
            w("| %s | %s (%.1f %%) | %s (%.1f %%) | %.3f | %d | %s | %s | %s | %s | %s | %s "
              "| %s | %s | %s |" % (
                  "{:,}".format(int(lt["items"])), fmt_time(lt["seconds_per_item"]),
                  100 * lt["spread"], fmt_time(ft["seconds_per_item"]), 100 * ft["spread"],
                  lt["seconds_per_item"] / ft["seconds_per_item"], min(lt["calls"], ft["calls"]),
                  "%.0f" % li if li else "-", "%.0f" % fi if fi else "-",
                  "%.4f" % (li / fi) if li and fi else "-",
                  "%.1f" % lo if lo else "-", "%.1f" % fo if fo else "-",
                  "%.3f" % (lo / fo) if lo and fo else "-",
                  fmt_alloc(alloc(flow, False, s, "allocs")),
                  fmt_alloc(alloc(flow, True, s, "allocs")),
                  fmt_alloc(alloc(flow, False, s, "own_allocs"))))
        w("")

    # ---- heap
    w("## Peak heap: one selection of 10^6 picked objects")
    w("")
    if "library" in heap:
        lib, flo = heap["library"], heap.get("floor", {})
        mib = 1024.0 * 1024.0
        w("`Selection_Components_1Win` with 1,000,000 picked components, after one untimed call. "
          "The world itself (10^6 components, the editor's set holding 10^6 path elements) holds "
          "%.0f MiB between calls." % (lib["world_bytes"] / mib))
        w("")
        w("| side | peak above the world | allocated by its own code | own allocations | "
          "all allocations |")
        w("| --- | ---: | ---: | ---: | ---: |")
        for side in (lib, flo):
            if side:
                w("| %s | %.1f MiB | %.1f MiB | %s | %s |" % (
                    side["side"], side["peak_above_bytes"] / mib, side["own_bytes"] / mib,
                    "{:,}".format(side["own_allocations"]), "{:,}".format(side["allocations"])))
        w("")
        w("The library's own bytes are the identifiers' copies and their one-element paths, all "
          "freed before the call returns; the rest of the peak is the host's: the path list, "
          "each path's storage, the registered identifiers and the new path elements, which the "
          "set holds while the previous call's are released.")
    else:
        w("Not measured in this run (`tools/bench --quick`).")
    w("")

    # ---- the host's world and its caches
    w("## Where the time goes: the host's world and its caches")
    w("")
    sizes = sorted({s for (f, fl, s) in timings if f == "Driver_Mode1" and not fl})
    if sizes:
        t0 = timings[("Driver_Mode1", False, sizes[0])]["seconds_per_item"]
        i0 = instr("Driver_Mode1", False, sizes[0])
        w("In `Driver_Mode1` the instructions per path stay flat while the time per path grows "
          "with the world: the host's objects, facets, identifiers and path elements are spread "
          "over a heap that outgrows the caches, and its hash lookups miss. With the "
          "instructions flat, the growth of the time per path over the smallest world is time "
          "spent waiting for memory.")
        w("")
        w("| paths | time/path | instructions/path | simulated D1 misses/path | simulated LL "
          "misses/path | share of the time beyond the %s-path world |" %
          "{:,}".format(sizes[0]))
        w("| ---: | ---: | ---: | ---: | ---: | ---: |")
        for s in sizes:
            t = timings[("Driver_Mode1", False, s)]["seconds_per_item"]
            i = instr("Driver_Mode1", False, s)
            c = counts.get(("Driver_Mode1", False, s), {})
            n = count_items.get(("Driver_Mode1", False, s))
            d1 = (c.get("cache:D1mr", 0) + c.get("cache:D1mw", 0)) / n if n and c else None
            ll = (c.get("cache:DLmr", 0) + c.get("cache:DLmw", 0)) / n if n and c else None
            w("| %s | %s | %s | %s | %s | %.0f %% |" % (
                "{:,}".format(s), fmt_time(t), "%.0f" % i if i else "-",
                "%.1f" % d1 if d1 is not None else "-", "%.2f" % ll if ll is not None else "-",
                max(0.0, 1 - t0 / t) * 100))
        w("")
        w("The cache columns come from callgrind's cache simulation (48 KiB 12-way L1 data "
          "cache, 32 MiB 16-way last level, as `lscpu` reports them; warm caches: the call before "
          "the counted one also runs under the simulation). They count the data misses of the "
          "whole call, the host's and the library's; the library itself touches little memory of "
          "its own (a few locals per path and the path list it reads).")
        objects = counts.get(("Driver_Mode1", False, sizes[-1]), {}).get("objects")
        if objects:
            total = float(sum(objects.values()))
            parts = sorted(objects.items(), key=lambda kv: -kv[1])
            w("")
            w("Where the instructions of one `Driver_Mode1` call over %s paths run, by object "
              "file: %s." % (
                  "{:,}".format(sizes[-1]),
                  ", ".join("%s %.1f %%" % (name if name != "1" else "the benchmark program",
                                            100 * v / total) for name, v in parts)))
        if i0:
            w("")
            w("At %s paths one path costs %s and %.0f instructions; almost all of them are the "
              "host's (the floor makes %.1f %% of them)." % (
                  "{:,}".format(sizes[0]), fmt_time(t0), i0,
                  100 * instr("Driver_Mode1", True, sizes[0]) / i0))
    w("")

    # ---- sections of other benchmarks
    text = "\n".join(out)
    own_headings = {h for h, _ in read_sections(text)}
    extra = []
    for path in sorted(glob.glob(os.path.join(results, "sections", "*.md"))):
        extra.extend(read_sections(open(path).read()))
    written = own_headings | {h for h, _ in extra}
    if keep and os.path.exists(keep):
        extra.extend((h, body) for h, body in read_sections(open(keep).read())
                     if h not in written)
    for _, body in extra:
        text += "\n" + body
    print(text.rstrip("\n"))


if __name__ == "__main__":
    main()
