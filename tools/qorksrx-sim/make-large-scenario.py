#!/usr/bin/env python3
"""Writes a large scenario for checking how qorksrx-sim scales (not a test).

    tools/qorksrx-sim/make-large-scenario.py [OBJECTS] > build/large.json
    time build/release/tools/qorksrx-sim/qorksrx-sim run build/large.json > /dev/null

About half the objects are plain components under a product-structure
editor, the rest instances of one reference, each with an occurrence under
the editor's root. Three steps: every component in mode 3, the reference
(every occurrence), and a few hundred picked instances through the layout.
"""
import json
import sys

total = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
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

scenario = {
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
json.dump(scenario, sys.stdout, indent=1)
sys.stdout.write("\n")
