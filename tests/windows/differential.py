#!/usr/bin/env python3
"""Reads every document of tests/data/ and examples/, the variants of each
that variants.py writes (the same content with comments, processing
instructions, CDATA, references, other encodings, CR LF, other quotes or
prefixes, and more), and every document of the outside corpus when --corpus
names its folder,
with ptpc on Linux and with ptpc.exe under Wine (the system's own MSXML 6
there), as a ticket, as capabilities and as the custom printer block of
capabilities, and compares what each tool says of each document (loaded or
not, and its JSON record, as parsed values) and, where that is alike, the
exit status. A --corpus folder that does not exist is an error, never a
smaller run.

A difference passes only when the document belongs to a class of documents
that known-differences.txt lists for the mode, with its reason and a fixture
of ours that shows it; the classes are recognised here, from the document's
bytes. A listed class whose fixture no longer differs is reported so that
the list can shrink. Documents are named by their path in the tree, those
of the corpus as corpus/ followed by their path in its folder, wherever it
lies, and variants as variant/KIND/ followed by the path of their source.

ptpc.exe under Wine starts slowly, so each tool reads many documents in
one run (-H names the file of each JSON line); a run whose exit status
differs while its lines are alike is read again one document at a time.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import xml.parsers.expat as expat

import variants

MODES = {
    "ticket": ["ticket"],
    "caps": ["caps"],
    "caps-custom": ["caps", "--custom-printer-only"],
}
TIMEOUT_SECONDS = 300
# Documents a run of a tool reads: enough that Wine's start counts little,
# few enough that the runs spread over the jobs.
BATCH = 40


def documents(repo: pathlib.Path, corpus, variants_folder: pathlib.Path):
    """(name, folder, path) of every document: the name for the report and
    the list of known differences, the path for the tools relative to the
    folder they run in (the form that ptpc.exe under Wine was shown to
    read). Writes the variants of our documents into variants_folder."""
    ours = []
    for root in (repo / "tests" / "data", repo / "examples"):
        for path in sorted(root.rglob("*.xml")):
            ours.append(os.path.relpath(path, repo))
            yield ours[-1], repo, ours[-1]
    for relative in ours:
        for kind, data in variants.variants_of((repo / relative).read_bytes()):
            path = pathlib.Path(kind) / relative
            (variants_folder / path).parent.mkdir(parents=True, exist_ok=True)
            (variants_folder / path).write_bytes(data)
            yield f"variant/{path.as_posix()}", variants_folder, path.as_posix()
    if corpus is not None:
        for path in sorted(corpus.rglob("*.xml")):
            yield f"corpus/{path.relative_to(corpus).as_posix()}", repo, os.path.relpath(path, repo)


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


def texts(data):
    """The character data of the document, each text between two pieces of
    markup other than references as a list of (is a reference, text), with
    the literal text between references as one piece; None when expat cannot
    read the document. Expat hands each reference over in a call of its
    own, which starts at the '&' in the document's bytes."""
    mark = reference_mark(data)
    found = [[]]
    in_cdata = [False]
    parser = expat.ParserCreate()

    def characters(text):
        if in_cdata[0]:
            return  # a node of its own, where '&' is no reference
        pieces = found[-1]
        is_reference = data.startswith(mark, parser.CurrentByteIndex)
        if pieces and not is_reference and not pieces[-1][0]:
            pieces[-1] = (False, pieces[-1][1] + text)
        else:
            pieces.append((is_reference, text))

    def end_of_text(*_):
        if found[-1]:
            found.append([])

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
        return None
    return [pieces for pieces in found if pieces]


def blank(piece):
    return not piece[0] and piece[1].strip(" \t\r\n") == ""


def space_beside_reference(data):
    """A text in which literal white space stands between a reference (a
    character reference or one of the predefined entities) and its start or
    end, as in `<v>\\n   &#112;sk</v>` or `<v>&#112;   </v>`."""
    return any(len(text) >= 2 and ((blank(text[0]) and text[1][0]) or
                                   (blank(text[-1]) and text[-2][0]))
               for text in texts(data) or [])


LEADING_SPACE_BEFORE_NON_ASCII = re.compile(r"[ \t\r\n]+[^\x00-\x7f]")


def space_before_non_ascii(data):
    """A text that starts with literal white space followed at once by a
    character outside ASCII, as in `<v>\\n   はがき</v>`."""
    return any(not text[0][0] and LEADING_SPACE_BEFORE_NON_ASCII.match(text[0][1])
               for text in texts(data) or [])


# The classes of documents that known-differences.txt may name.
CLASSES = {
    "not-well-formed": not_well_formed,
    "doctype": has_doctype,
    "undeclared-prefix": undeclared_prefix,
    "deeper-than-256": deeper_than_the_limit,
    "type-under-another-prefix": type_under_another_prefix,
    "space-beside-reference": space_beside_reference,
    "space-before-non-ascii": space_before_non_ascii,
}


def classes_of_bytes(data):
    return {name for name, belongs in CLASSES.items() if belongs(data)}


def classes_of(path: pathlib.Path):
    return classes_of_bytes(path.read_bytes())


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


def run(command, folder, paths):
    """The exit status of one run over the paths, and what it says of each:
    its JSON line, or what it wrote when it gave none."""
    done = subprocess.run([*command, "-H", *paths], cwd=folder, capture_output=True,
                          timeout=TIMEOUT_SECONDS)
    lines = {}
    for line in done.stdout.decode("utf-8", "replace").splitlines():
        try:
            value = json.loads(line)
        except json.JSONDecodeError:
            continue
        if isinstance(value, dict) and isinstance(value.get("file"), str):
            lines.setdefault(value["file"], value)
    missing = {"<no line>": done.stdout.decode("utf-8", "replace")[-2000:] +
               done.stderr.decode("utf-8", "replace")[-2000:]}
    return done.returncode, [lines.get(path, missing) for path in paths]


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


def compare(batch, args):
    """[(case, difference or None)] of a batch of cases of one mode and one
    folder."""
    mode, folder = batch[0][0], batch[0][2]
    paths = [path for _, _, _, path in batch]
    linux = run([args.linux_ptpc, *MODES[mode]], folder, paths)
    windows = run([args.wine, args.windows_ptpc, *MODES[mode]], folder, paths)
    found = []
    for case, a, b in zip(batch, linux[1], windows[1]):
        found.append((case, None if a == b else
                      "differs (Linux / Wine) at " + (first_difference(a, b) or "$")))
    if linux[0] == windows[0]:
        return found
    # The status is the worst of the run's; those whose lines are alike are
    # read again, so that the one whose status differs shows.
    alike = [case for case, difference in found if difference is None]
    if len(batch) == 1:
        return [(batch[0], f"exit status {linux[0]} (Linux) / {windows[0]} (Wine)")]
    if len(alike) == len(batch):
        return [each for case in batch for each in compare([case], args)]
    again = dict(compare(alike, args)) if alike else {}
    return [(case, again.get(case, difference)) for case, difference in found]


def batches(cases):
    """The cases in batches of one mode and folder each, at most BATCH long."""
    groups = {}
    for case in cases:
        groups.setdefault((case[0], case[2]), []).append(case)
    for group in groups.values():
        for at in range(0, len(group), BATCH):
            yield group[at:at + BATCH]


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
    # The tools run in the folder of the documents they read.
    args.linux_ptpc, args.windows_ptpc = (os.path.abspath(tool) if os.sep in tool else tool
                                          for tool in (args.linux_ptpc, args.windows_ptpc))
    repo = args.repo.resolve()
    corpus = args.corpus.resolve() if args.corpus is not None else None
    known = load_known(args.known, repo)
    with tempfile.TemporaryDirectory(prefix="qoptpc-variants.") as folder:
        docs = list(documents(repo, corpus, pathlib.Path(folder)))
        cases = [(mode, name, where, path) for name, where, path in docs for mode in MODES]
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = {(case[0], case[1]): difference
                       for found in pool.map(lambda b: compare(b, args), batches(cases))
                       for case, difference in found}
        classes = {name: classes_of(where / path) for name, where, path in docs}

    unlisted = 0
    for mode, name, _, _ in cases:
        difference = results[(mode, name)]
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
    read = sum(1 for name, _, _ in docs if name.startswith("variant/"))
    print(f"differential: {len(docs)} documents ({read} of them variants of ours), {len(MODES)} modes")
    print(f"differential: {len(results)} cases, {same} equal, {len(results) - same - unlisted} known, "
          f"{unlisted} unlisted")
    return 1 if unlisted else 0


if __name__ == "__main__":
    sys.exit(main())
