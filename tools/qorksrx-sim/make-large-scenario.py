#!/usr/bin/env python3
"""Writes a large scenario for checking how qorksrx-sim scales (not a test).

    tools/qorksrx-sim/make-large-scenario.py [--wide [--read-only] | --steps] [OBJECTS] > build/large.json
    time build/release/tools/qorksrx-sim/qorksrx-sim run build/large.json > /dev/null

By default about half the objects are plain components under a
product-structure editor, the rest instances of one reference, each with an
occurrence under the editor's root. Three steps: every component in mode 3,
the reference (every occurrence), and a few hundred picked instances through
the layout.

--wide: OBJECTS components under one root and one step that selects them
all, expecting each (the memory a world and its expectations take).
--steps: OBJECTS components under one root and one step for each, a path
to it in mode 1, expecting it alone (the cost of a step as steps grow).
--wide --read-only: as --wide, with a last step that the reader refuses:
qorksrx-sim reads the whole file, runs nothing and exits 2 (what reading
alone takes).
"""
import json
import sys


def mixed(total):
    components = total // 2
    instances = (total - components) // 2
    objects = [
        {"id": "Bike", "kind": "treeNode", "nodeType": 1},
        {"id": "Structure", "kind": "editor", "rootChain": ["Bike"]},
        {"id": "Window", "kind": "window", "editor": "Structure"},
        {"id": "Layout", "kind": "layout", "windows": ["Window"]},
        {"id": "Wheel", "kind": "reference",
         "occurrences": {"Bike": ["W%d@Bike" % i for i in range(instances)]}},
    ]
    for i in range(components):
        objects.append({"id": "C%d" % i, "kind": "component", "buildChain": ["Bike", "C%d" % i]})
    for i in range(instances):
        objects.append({"id": "W%d" % i, "kind": "instance", "reference": "Wheel",
                        "occurrences": {"Bike": ["W%d@Bike" % i]}})
        objects.append({"id": "W%d@Bike" % i, "kind": "occurrence", "buildChain": ["W%d" % i]})
    return {
        "description": "%d objects" % len(objects),
        "objects": objects,
        "currentEditor": "Structure",
        "currentLayout": "Layout",
        "steps": [
            {"title": "every component", "call": "XHighlightInKSREditor", "editor": "Structure",
             "paths": [["C%d" % i] for i in range(components)], "mode": 3},
            {"title": "the reference", "call": "XHighlightInKSREditor", "editor": "Structure",
             "paths": [["Wheel"]], "mode": 1},
            {"title": "picked instances", "call": "XHighlightSelection",
             "objects": ["W%d" % i for i in range(min(instances, 500))], "mode": 3},
        ],
    }


def under_root(total):
    objects = [{"id": "Root", "kind": "treeNode", "nodeType": 1},
               {"id": "Structure", "kind": "editor", "rootChain": ["Root"]}]
    for i in range(total):
        objects.append({"id": "C%d" % i, "kind": "component", "buildChain": ["Root", "C%d" % i]})
    return objects


def wide(total):
    return {
        "description": "%d components under one root, all selected in one step" % total,
        "objects": under_root(total),
        "currentEditor": "Structure",
        "steps": [
            {"title": "every component", "call": "XHighlightInKSREditor", "editor": "Structure",
             "paths": [["C%d" % i] for i in range(total)], "mode": 1,
             "expect": {"result": "S_OK", "sets": {"Structure.cso": {
                 "received": [{"path": "Root/C%d" % i, "flag": 1} for i in range(total)],
                 "emptied": 1}}}},
        ],
    }


def steps(total):
    return {
        "description": "%d components under one root, one step for each" % total,
        "objects": under_root(total),
        "currentEditor": "Structure",
        "steps": [
            {"title": "C%d" % i, "call": "XHighlightInKSREditor", "editor": "Structure",
             "paths": [["C%d" % i]], "mode": 1,
             "expect": {"result": "S_OK", "sets": {"Structure.cso": {
                 "received": [{"path": "Root/C%d" % i, "flag": 1}], "emptied": 1}}}}
            for i in range(total)
        ],
    }


def read_only(total):
    scenario = wide(total)
    scenario["steps"].append({"title": "refused", "call": "none"})
    return scenario


args = sys.argv[1:]
shape = mixed
if args and args[0] in ("--wide", "--steps"):
    shape = wide if args.pop(0) == "--wide" else steps
    if shape == wide and args and args[0] == "--read-only":
        shape = read_only
        args.pop(0)
if len(args) > 1 or (args and not args[0].isdigit()):
    sys.exit("usage: make-large-scenario.py [--wide [--read-only] | --steps] [OBJECTS]")
json.dump(shape(int(args[0]) if args else 100000), sys.stdout, indent=1)
sys.stdout.write("\n")
