#!/usr/bin/env python3
"""Reads every document of tests/data/ and examples/, and of the outside
corpus when --corpus names its folder, with ptpc on Linux and with ptpc.exe
under Wine (the system's own MSXML 6 there), as a ticket, as capabilities and
as the custom printer block of capabilities, and compares exit status and
JSON record as parsed values. A --corpus folder that does not exist is an
error, never a smaller run.

A difference passes only when the document belongs to a class of documents
that known-differences.txt lists for the mode, with its reason and a fixture
of ours that shows it; the classes are recognised here, from the document's
bytes. A listed class whose fixture no longer differs is reported so that
the list can shrink. Documents are named by their path in the tree, and those
of the corpus as corpus/ followed by their path in its folder, wherever it
lies.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import subprocess
import sys
import xml.parsers.expat as expat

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


XSI = "http://www.w3.org/2001/XMLSchema-instance"
# The element depth past which MSXML 6 refuses a document.
MSXML_DEPTH_LIMIT = 256


def parse(data, namespaces=False, **handlers):
    """Runs expat over the document with the handlers given; the error, or
    None when it reads the document to its end."""
    parser = expat.ParserCreate(namespace_separator=" " if namespaces else None)
    parser.namespace_prefixes = namespaces
    for name, handler in handlers.items():
        setattr(parser, name, handler)
    try:
        parser.Parse(data, True)
    except expat.ExpatError as error:
        return error
    return None


def error_is(error, name):
    return error is not None and error.code == expat.errors.codes[name]


def not_well_formed(data):
    error = parse(data)
    return error is not None and not error_is(error, expat.errors.XML_ERROR_UNKNOWN_ENCODING)


def has_doctype(data):
    seen = []
    parse(data, StartDoctypeDeclHandler=lambda *_: seen.append(True))
    return bool(seen)


def undeclared_prefix(data):
    return parse(data) is None and error_is(parse(data, namespaces=True),
                                            expat.errors.XML_ERROR_UNBOUND_PREFIX)


def deeper_than_the_limit(data):
    depth = [0, 0]  # current, deepest

    def start(*_):
        depth[0] += 1
        depth[1] = max(depth)

    def end(*_):
        depth[0] -= 1

    return parse(data, StartElementHandler=start, EndElementHandler=end) is None and \
        depth[1] > MSXML_DEPTH_LIMIT


def type_under_another_prefix(data):
    """An attribute {XSI}type written with a prefix other than xsi, where xsi
    is bound to XSI as well: a lookup of "xsi:type" by namespace finds it."""
    bound = {}  # prefix: the stack of its bindings
    found = []

    def declare(prefix, uri):
        bound.setdefault(prefix, []).append(uri)

    def undeclare(prefix):
        bound[prefix].pop()

    def start(_, attributes):
        xsi_bound = bound.get("xsi", [None])[-1:] == [XSI]
        for name in attributes:
            parts = name.split(" ")
            if len(parts) == 3 and parts[:2] == [XSI, "type"] and parts[2] != "xsi" and xsi_bound:
                found.append(name)

    error = parse(data, namespaces=True, StartNamespaceDeclHandler=declare,
                  EndNamespaceDeclHandler=undeclare, StartElementHandler=start)
    return error is None and bool(found)


def reference_mark(data):
    """The bytes with which a reference ('&') starts in the document's
    encoding, as far as the first bytes tell it."""
    if data[:2] in (b"\xff\xfe", b"<\x00"):
        return b"&\x00"
    if data[:2] in (b"\xfe\xff", b"\x00<"):
        return b"\x00&"
    return b"&"


def space_beside_reference(data):
    """Character data in which a run of literal white space stands between
    a reference (a character reference or one of the predefined entities)
    and the start or end of the text, as in `<v>\\n   &#112;sk</v>` or
    `<v>&#112;   </v>`. Expat hands each reference over in a call of its
    own, which starts at the '&' in the document's bytes."""
    mark = reference_mark(data)
    pieces = []  # (is a reference, text) of the character data so far
    found = []
    in_cdata = [False]
    parser = expat.ParserCreate()

    def characters(text):
        if in_cdata[0]:
            return  # a node of its own, where '&' is no reference
        is_reference = data.startswith(mark, parser.CurrentByteIndex)
        if pieces and not is_reference and not pieces[-1][0]:
            pieces[-1] = (False, pieces[-1][1] + text)
        else:
            pieces.append((is_reference, text))

    def blank(piece):
        return not piece[0] and piece[1].strip(" \t\r\n") == ""

    def end_of_text(*_):
        if len(pieces) >= 2 and ((blank(pieces[0]) and pieces[1][0]) or
                                 (blank(pieces[-1]) and pieces[-2][0])):
            found.append(True)
        pieces.clear()

    def cdata(inside):
        def handler():
            end_of_text()
            in_cdata[0] = inside
        return handler

    parser.CharacterDataHandler = characters
    for name in ("StartElementHandler", "EndElementHandler", "CommentHandler",
                 "ProcessingInstructionHandler"):
        setattr(parser, name, end_of_text)
    parser.StartCdataSectionHandler = cdata(True)
    parser.EndCdataSectionHandler = cdata(False)
    try:
        parser.Parse(data, True)
    except expat.ExpatError:
        return False
    return bool(found)


# The classes of documents that known-differences.txt may name.
CLASSES = {
    "not-well-formed": not_well_formed,
    "doctype": has_doctype,
    "undeclared-prefix": undeclared_prefix,
    "deeper-than-256": deeper_than_the_limit,
    "type-under-another-prefix": type_under_another_prefix,
    "space-beside-reference": space_beside_reference,
}


def classes_of(path: pathlib.Path):
    data = path.read_bytes()
    return {name for name, belongs in CLASSES.items() if belongs(data)}


def load_known(path: pathlib.Path, repo: pathlib.Path):
    """Lines `MODE CLASS FIXTURE REASON...`; MODE may be `*`, FIXTURE is a
    document of the tree in CLASS. Returns [(mode, class, fixture, reason)]."""
    known = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        parts = line.split(None, 3)
        where = f"{path}:{number}"
        if len(parts) < 4 or (parts[0] != "*" and parts[0] not in MODES) or parts[1] not in CLASSES:
            sys.exit(f"{where}: expected `MODE CLASS FIXTURE REASON`, MODE one of * "
                     f"{' '.join(MODES)}, CLASS one of {' '.join(CLASSES)}")
        mode, name, fixture, reason = parts
        if not (repo / fixture).is_file():
            sys.exit(f"{where}: the fixture {fixture} is not there")
        if name not in classes_of(repo / fixture):
            sys.exit(f"{where}: the fixture {fixture} is not of the class {name}")
        known.append((mode, name, fixture, reason))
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
    known = load_known(args.known, repo)
    docs = list(documents(repo, corpus))
    cases = [(mode, name, path) for name, path in docs for mode in MODES]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = dict(zip(((mode, name) for mode, name, _ in cases),
                           pool.map(lambda c: compare(c, args, repo), cases)))
    classes = {name: classes_of(repo / path) for name, path in docs}

    unlisted = 0
    for (mode, name), difference in results.items():
        if difference is None:
            continue
        why = sorted({k[1] for k in known if k[0] in (mode, "*") and k[1] in classes[name]})
        if why:
            print(f"known    {mode:11} {name} [{' '.join(why)}]: {difference}")
        else:
            unlisted += 1
            print(f"UNLISTED {mode:11} {name}: {difference}")
    for mode, name, fixture, _ in known:
        for each in MODES if mode == "*" else [mode]:
            if results.get((each, fixture)) is None:
                print(f"note: listed, but its fixture reads alike now: {each} {name} {fixture}")
    same = sum(1 for d in results.values() if d is None)
    print(f"differential: {len(results)} cases, {same} equal, {len(results) - same - unlisted} known, "
          f"{unlisted} unlisted")
    return 1 if unlisted else 0


if __name__ == "__main__":
    sys.exit(main())
