#!/usr/bin/env python3
"""Reads every document of tests/data/ and examples/, and of the outside
corpus when --corpus names its folder, with ptpc on Linux and with ptpc.exe
under Wine (the system's own MSXML 6 there), as a ticket, as capabilities and
as the custom printer block of capabilities, and compares exit status and
JSON record as parsed values. A --corpus folder that does not exist is an
error, never a smaller run.

A difference passes only when known-differences.txt lists it, with its
reason; a listed case that no longer differs is reported so that the list
can shrink. Documents are named by their path in the tree, and those of the
corpus as corpus/ followed by their path in its folder, wherever it lies.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import subprocess
import sys

MODES = {
    "ticket": ["ticket"],
    "caps": ["caps"],
    "caps-custom": ["caps", "--custom-printer-only"],
}
TIMEOUT_SECONDS = 120


def documents(repo: pathlib.Path, corpus):
    """(name, path) of every document: the name for the report and the list
    of known differences, the path for the tools, relative to the tree (the
    form that ptpc.exe under Wine was shown to read)."""
    roots = [(repo / "tests" / "data", None), (repo / "examples", None)]
    if corpus is not None:
        roots.append((corpus, "corpus"))
    for root, label in roots:
        for path in sorted(root.rglob("*.xml")):
            relative = os.path.relpath(path, repo)
            name = relative if label is None else f"{label}/{path.relative_to(root).as_posix()}"
            yield name, relative


def load_known(path: pathlib.Path):
    """Lines `MODE PATH REASON...`; MODE may be `*`. Returns {(mode, path): reason}."""
    known = {}
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        parts = line.split(None, 2)
        if len(parts) < 3 or (parts[0] != "*" and parts[0] not in MODES):
            sys.exit(f"{path}:{number}: expected `MODE PATH REASON`, MODE one of * {' '.join(MODES)}")
        known[(parts[0], parts[1])] = parts[2]
    return known


def run(command, repo):
    done = subprocess.run(command, cwd=repo, capture_output=True, timeout=TIMEOUT_SECONDS)
    try:
        record = json.loads(done.stdout.decode("utf-8"))
    except (UnicodeDecodeError, json.JSONDecodeError):
        record = {"<unparsed stdout>": done.stdout.decode("utf-8", "replace")}
    return done.returncode, record


def first_difference(a, b, where="$"):
    if type(a) is not type(b):
        return f"{where}: {a!r} / {b!r}"
    if isinstance(a, dict):
        for key in list(a) + [k for k in b if k not in a]:
            if key not in a or key not in b:
                return f"{where}.{key}: present on one side only"
            found = first_difference(a[key], b[key], f"{where}.{key}")
            if found:
                return found
        return None
    if isinstance(a, list):
        if len(a) != len(b):
            return f"{where}: {len(a)} / {len(b)} items"
        for i, (x, y) in enumerate(zip(a, b)):
            found = first_difference(x, y, f"{where}[{i}]")
            if found:
                return found
        return None
    return None if a == b else f"{where}: {a!r} / {b!r}"


def compare(case, args, repo):
    mode, _, path = case
    linux = run([args.linux_ptpc, *MODES[mode], path], repo)
    windows = run([args.wine, args.windows_ptpc, *MODES[mode], path], repo)
    if linux == windows:
        return None
    if linux[0] != windows[0]:
        return f"exit status {linux[0]} (Linux) / {windows[0]} (Wine)"
    return "record differs (Linux / Wine) at " + first_difference(linux[1], windows[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--repo", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parents[2])
    parser.add_argument("--linux-ptpc", required=True)
    parser.add_argument("--windows-ptpc", required=True)
    parser.add_argument("--wine", default="wine")
    parser.add_argument("--known", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent / "known-differences.txt")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--corpus", type=pathlib.Path, metavar="DIR",
                        help="also read every document of this folder (it must exist)")
    args = parser.parse_args()
    if args.corpus is not None and not args.corpus.is_dir():
        sys.exit(f"differential: --corpus {args.corpus} is not a folder")
    repo = args.repo.resolve()
    corpus = args.corpus.resolve() if args.corpus is not None else None
    known = load_known(args.known)
    cases = [(mode, name, path) for name, path in documents(repo, corpus) for mode in MODES]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = dict(zip(((mode, name) for mode, name, _ in cases),
                           pool.map(lambda c: compare(c, args, repo), cases)))

    unlisted, listed_seen = 0, set()
    for (mode, path), difference in results.items():
        if difference is None:
            continue
        key = next((k for k in ((mode, path), ("*", path)) if k in known), None)
        if key:
            listed_seen.add(key)
            print(f"known    {mode:11} {path}: {difference}")
        else:
            unlisted += 1
            print(f"UNLISTED {mode:11} {path}: {difference}")
    for key in sorted(set(known) - listed_seen):
        print(f"note: listed but equal now: {key[0]} {key[1]}")
    same = sum(1 for d in results.values() if d is None)
    print(f"differential: {len(results)} cases, {same} equal, {len(results) - same - unlisted} known, "
          f"{unlisted} unlisted")
    return 1 if unlisted else 0


if __name__ == "__main__":
    sys.exit(main())
