"""Each kind of source reads the same document."""

import io
import pathlib

import pytest

import qoptpcparser as q

from conftest import EXAMPLES

TICKET = EXAMPLES / "print-ticket.xml"


@pytest.mark.parametrize("make, name", [
    (str, str(TICKET)),
    (pathlib.Path, str(TICKET)),
    (lambda p: p.read_bytes(), None),
    (lambda p: bytearray(p.read_bytes()), None),
    (lambda p: memoryview(p.read_bytes()), None),
    (lambda p: io.BytesIO(p.read_bytes()), None),
    (lambda p: open(p, "rb"), str(TICKET)),
])
def test_every_source_gives_the_same_record(make, name):
    source = make(TICKET)
    ticket = q.read_ticket(source)
    assert ticket == q.read_ticket(TICKET)
    assert ticket.fate.loaded and ticket.fate.file == name
    if hasattr(source, "close"):
        source.close()


@pytest.mark.parametrize("source", [io.StringIO("<a/>"), 42, "missing.xml".encode()[0]])
def test_what_is_no_source_is_a_type_error(source):
    with pytest.raises(TypeError):
        q.read_ticket(source)


def test_an_unreadable_path_is_an_os_error(tmp_path):
    with pytest.raises(FileNotFoundError):
        q.read_capabilities(tmp_path / "missing.xml")
    with pytest.raises(IsADirectoryError):
        q.check(tmp_path)
