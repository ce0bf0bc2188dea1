#!/usr/bin/env python3
"""The Python module's two speed figures, on a capabilities document (the
1 MB one the benchmarks generate, by default):

- read_capabilities with the record walked whole from Python, against the
  library's call alone (the aim: within 2x);
- four threads reading copies of the document, against one thread reading
  them one after the other (the aim: at least 2.5x as fast): one copy each,
  where the four finish their parse together and then make and walk their
  records one at a time under the GIL, and eight each, a server's steady
  state, where one thread's parse overlaps another's walk.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py build/bench-data/caps-1m.xml

Each figure is the best of several rounds; the machine should be quiet.
"""

import sys
import time
from concurrent.futures import ThreadPoolExecutor

import qoptpcparser as q
from qoptpcparser import _native


def walk_properties(properties):
    for prop in properties:
        value = prop.value
        prop.name, value.type, value.text, value.integer, value.real
        if prop.properties:
            walk_properties(prop.properties)


def walk(caps):
    """Touches every field of every piece of the record."""
    walk_properties(caps.properties)
    for item in caps.features + caps.parameter_defs:
        item.name
        walk_properties(item.properties)
        for option in item.options:
            option.name, option.constraint
            walk_properties(option.properties)
            for scored in option.scored_properties:
                value = scored.value
                scored.name, value.type, value.text, value.integer, value.real
    for definition in caps.parameter_defs:
        value = definition.value
        value.type, value.text, value.integer, value.real
    for size in caps.media_sizes:
        size.name, size.display_name, size.width, size.height
    caps.custom_printer_version_ok, caps.custom_library_name


def best(call, rounds=20):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return min(times)


def main(path):
    data = open(path, "rb").read()
    library = best(lambda: _native.read_capabilities_only(data))
    python = best(lambda: walk(q.read_capabilities(data)))
    print(f"library call alone     {library * 1e3:8.2f} ms")
    print(f"read and walked whole  {python * 1e3:8.2f} ms  ({python / library:.2f}x)")
    read = lambda d: walk(q.read_capabilities(d))
    for each, rounds in ((1, 10), (8, 3)):
        copies = [bytes(data) for _ in range(4 * each)]
        one = best(lambda: [read(d) for d in copies], rounds=rounds)
        with ThreadPoolExecutor(4) as pool:
            four = best(lambda: list(pool.map(read, copies)), rounds=rounds)
        count = len(copies)
        print(f"{count:2} documents, 1 thread  {one * 1e3:8.2f} ms")
        print(f"{count:2} documents, 4 threads {four * 1e3:8.2f} ms  ({one / four:.2f}x as fast)")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/bench-data/caps-1m.xml")
