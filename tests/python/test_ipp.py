"""ipp_job and ipp_printer give ptpc ipp's attributes, from the same mapping,
and refuse what ptpc ipp treats as trouble."""

import pytest

import qoptpcparser as q

from conftest import DATA, DOCUMENTS, EXAMPLES, ptpc_lines

CAPS = EXAMPLES / "print-capabilities.xml"
MONO = EXAMPLES / "print-capabilities-mono.xml"
TICKETS = [p for p in DOCUMENTS if q.check(p).kind == "PrintTicket"]
PRINTERS = [p for p in DOCUMENTS if q.check(p).kind == "PrintCapabilities"]
FATE = {"file", "loaded", "kind", "root", "warnings"}


def without_fate(line):
    return {key: value for key, value in line.items() if key not in FATE}


@pytest.mark.parametrize("caps", [None, CAPS, MONO])
def test_every_ticket_maps_as_ptpc_maps_it(caps):
    assert len(TICKETS) >= 5
    options = [] if caps is None else ["--caps", caps]
    expected = [without_fate(line) for line in ptpc_lines("ipp", "job", *options, *TICKETS)]
    assert [q.ipp_job(ticket, caps) for ticket in TICKETS] == expected


@pytest.mark.parametrize("default", [None, EXAMPLES / "print-ticket.xml"])
def test_every_printer_maps_as_ptpc_maps_it(default):
    assert len(PRINTERS) >= 5
    for caps in PRINTERS:
        options = [] if default is None else ["--ticket", default]
        [line] = ptpc_lines("ipp", "printer", *options, caps)
        assert q.ipp_printer(caps, default) == without_fate(line), caps


def test_each_source_kind_maps_the_same():
    ticket = EXAMPLES / "print-ticket.xml"
    expected = q.ipp_job(ticket, CAPS)
    with open(ticket, "rb") as file:
        assert q.ipp_job(file, CAPS.read_bytes()) == expected
    assert q.ipp_job(bytearray(ticket.read_bytes()), memoryview(CAPS.read_bytes())) == expected
    assert q.ipp_job(str(ticket), str(CAPS)) == expected


def test_what_ptpc_ipp_refuses_is_an_error():
    with pytest.raises(TypeError, match="namespace declarations"):
        q.ipp_job(q.read_ticket(EXAMPLES / "print-ticket.xml"))
    with pytest.raises(q.DocumentError):
        q.ipp_job(CAPS)  # of the other kind
    with pytest.raises(q.DocumentError):
        q.ipp_printer(CAPS, CAPS)
    with pytest.raises(q.DocumentError) as raised:
        q.ipp_printer(b"<psf:PrintCapabilities")
    assert raised.value.fate.loaded is False
    with pytest.raises(OSError):
        q.ipp_job(DATA / "no-such-ticket.xml")
