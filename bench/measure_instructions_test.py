#!/usr/bin/env python3
"""What scripts/measure-instructions reads from callgrind's output and how its gate decides.

A parser that counted a call's inclusive cost as the caller's self cost, or
lost a compressed object name, would put the figures in the wrong layer or
count them twice; a gate that compared the wrong figure would never fail.
Neither shows in a real run that passes, so both are checked here on
written-out callgrind text and figures.

Usage: measure_instructions_test.py [PATH_OF_THE_SCRIPT]
"""

import os
import sys
import types
import unittest

SCRIPT = (sys.argv.pop(1) if len(sys.argv) > 1 and not sys.argv[1].startswith("-") else
          os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts",
                       "measure-instructions"))


def load_script():
    # The script's name has no .py and a hyphen, so it is run as a module's
    # code rather than imported; its main() stays behind the __name__ check.
    module = types.ModuleType("measure_instructions")
    module.__file__ = SCRIPT
    with open(SCRIPT, encoding="utf-8") as source:
        exec(compile(source.read(), SCRIPT, "exec"), module.__dict__)
    return module


measure = load_script()

# The library calls the platform three times (7,000 inclusive), libc once
# and itself twice; the platform calls libxml2. Names are given once, by ob= or cob=,
# then referred to by id alone; positions are absolute, relative or "*".
CALLGRIND = """\
# callgrind format
version: 1
positions: line
events: Ir
summary: 9999

ob=(1) /build/lib/libQoPTPCParser.so.0.3.0
fl=(1) reader.cpp
fn=(1) ReadFeature
10 100
+2 5
cob=(2) /build/lib/libqoplatform.so.0.3.0
cfi=(2) dom_node.cpp
cfn=(2) get_attributes
calls=3 20
12 7000
* 1
cob=(3) /usr/lib/x86_64-linux-gnu/libc.so.6
cfi=(3) malloc.c
cfn=(3) malloc
calls=1 0
-1 40
cfn=(1)
calls=2 10
+1 50

ob=(2)
fl=(2)
fn=(2)
20 600
cob=(4) /usr/lib/x86_64-linux-gnu/libxml2.so.2.9.14
cfi=(4) parser.c
cfn=(4) xmlParseChunk
calls=1 0
20 6400

ob=(4)
fl=(4)
fn=(4)
0 6400

ob=(3)
fl=(3)
fn=(3)
0 40
ob=(5) ???
fl=(5) ???
fn=(5) 0x0000000004d05c48
0 3

totals: 7149
"""


class SelfCost(unittest.TestCase):
    def test_each_object_has_its_own_lines_and_no_call_cost(self):
        costs = measure.self_cost_by_object(CALLGRIND.splitlines(True))
        self.assertEqual(costs["/build/lib/libQoPTPCParser.so.0.3.0"], 106)
        self.assertEqual(costs["/build/lib/libqoplatform.so.0.3.0"], 600)
        self.assertEqual(costs["/usr/lib/x86_64-linux-gnu/libxml2.so.2.9.14"], 6400)
        self.assertEqual(costs["/usr/lib/x86_64-linux-gnu/libc.so.6"], 40)
        self.assertEqual(sum(costs.values()), 7149)

    def test_calls_are_counted_between_layers(self):
        crossings = measure.collections.Counter()
        measure.self_cost_by_object(CALLGRIND.splitlines(True), crossings)
        self.assertEqual(crossings, {("library", "platform"): 3, ("library", "runtime"): 1,
                                     ("library", "library"): 2, ("platform", "libxml2"): 1})
        self.assertEqual(measure.platform_calls_per_call(crossings, 3), 1)

    def test_the_cost_column_comes_after_every_position(self):
        text = "positions: instr line\nevents: Ir Dr\nob=(1) /x/libqoplatform.so\n" \
               "0x401000 12 7 2\n+4 * 3 1\n"
        self.assertEqual(measure.self_cost_by_object(text.splitlines(True)),
                         {"/x/libqoplatform.so": 10})

    def test_layers_by_object_name(self):
        cases = {
            "/b/lib/libQoPTPCParser.so.0.3.0": "library",
            "/b/lib/libqoplatform.so.0.3.0": "platform",
            "/usr/lib/x86_64-linux-gnu/libxml2.so.2.9.14": "libxml2",
            "/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2": "runtime",
            "/usr/lib/x86_64-linux-gnu/libstdc++.so.6.0.30": "runtime",
            "/usr/lib/x86_64-linux-gnu/libgcc_s.so.1": "runtime",
            "/usr/lib/x86_64-linux-gnu/libcrypt.so.1": "other",
            "/b/bin/instructions_driver": "other",
            "???": "other",
        }
        for name, layer in cases.items():
            self.assertEqual(measure.layer_of(name), layer, name)

    def test_per_call_divides_and_groups(self):
        costs = measure.self_cost_by_object(CALLGRIND.splitlines(True))
        self.assertEqual(measure.per_call_layers(costs, 2),
                         {"library": 53, "platform": 300, "libxml2": 3200, "runtime": 20,
                          "other": 2})


def layers(library, platform, libxml2=5000, runtime=800):
    return {"library": library, "platform": platform, "libxml2": libxml2, "runtime": runtime,
            "other": 10}


class Gate(unittest.TestCase):
    recorded = {"doc.xml": {"per_call": layers(400, 600)}}

    def test_a_rise_of_own_code_over_three_percent_fails(self):
        failures, _ = measure.compare({"doc.xml": layers(400, 631)}, self.recorded)
        self.assertEqual(len(failures), 1)
        self.assertIn("doc.xml", failures[0])
        failures, _ = measure.compare({"doc.xml": layers(431, 600)}, self.recorded)
        self.assertEqual(len(failures), 1)

    def test_three_percent_or_less_passes(self):
        self.assertEqual(measure.compare({"doc.xml": layers(400, 630)}, self.recorded), ([], []))

    def test_libxml2_and_the_runtime_are_not_held(self):
        failures, notes = measure.compare({"doc.xml": layers(400, 600, 9000, 3000)},
                                          self.recorded)
        self.assertEqual((failures, notes), ([], []))

    def test_a_document_without_a_record_fails(self):
        failures, _ = measure.compare({"doc.xml": layers(400, 600), "new.xml": layers(1, 1)},
                                      self.recorded)
        self.assertEqual(len(failures), 1)
        self.assertIn("new.xml", failures[0])

    def test_a_fall_passes_with_a_note_to_record(self):
        failures, notes = measure.compare({"doc.xml": layers(400, 560)}, self.recorded)
        self.assertEqual(failures, [])
        self.assertEqual(len(notes), 1)
        self.assertIn("--record", notes[0])


if __name__ == "__main__":
    unittest.main()
