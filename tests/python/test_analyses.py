"""check, features, diff and validate give ptpc's findings, from sources or
records, and refuse what ptpc treats as trouble."""

import pytest

import qoptpcparser as q

from conftest import DATA, DOCUMENTS, EXAMPLES, ptpc_lines

TICKET = EXAMPLES / "print-ticket.xml"
HELD = EXAMPLES / "print-ticket-held.xml"
CAPS = EXAMPLES / "print-capabilities.xml"
MONO = EXAMPLES / "print-capabilities-mono.xml"


def test_check_reports_every_document_as_ptpc_does():
    expected = ptpc_lines("check", "--format", "json", *DOCUMENTS)
    assert [q.check(path).to_dict() for path in DOCUMENTS] == expected


def test_features_of_every_capabilities_document():
    documents = [p for p in DOCUMENTS if q.check(p).kind == "PrintCapabilities"]
    assert len(documents) >= 5
    expected = ptpc_lines("features", "--format", "json", *documents)
    assert [q.features(path).to_dict() for path in documents] == expected
    offer = q.features(q.read_capabilities(CAPS.read_bytes()))
    assert offer.file is None and offer.media_sizes[0].width_mm == 210
    assert offer.features[0].options[0].display_name == "A4"


@pytest.mark.parametrize("kind, a, b", [
    ("ticket", TICKET, HELD),
    ("ticket", DATA / "ticket-copies.xml", DATA / "ticket-collate-duplex.xml"),
    ("caps", CAPS, MONO),
    ("caps", MONO, DATA / "caps-office-printer.xml"),
])
def test_diff_gives_ptpcs_changes(kind, a, b):
    expected = ptpc_lines("diff", "--format", "json", kind, a, b)
    changes = q.diff(a, b)
    assert changes and [c.to_dict() for c in changes] == expected
    read = q.read_ticket if kind == "ticket" else q.read_capabilities
    from_records = q.diff(read(a.read_bytes()), read(b))
    assert [c.message for c in from_records] == [c.message for c in changes]
    assert from_records[0].files == [None, str(b)]


@pytest.mark.parametrize("ticket, caps", [
    (TICKET, CAPS), (TICKET, MONO), (DATA / "ticket-custom-size-parameters.xml", CAPS),
    (DATA / "ticket-3d-printer.xml", DATA / "caps-office-printer.xml"),
])
def test_validate_gives_ptpcs_findings(ticket, caps):
    expected = ptpc_lines("validate", "--format", "json", ticket, caps)
    assert [f.to_dict() for f in q.validate(ticket, caps)] == expected
    records = q.validate(q.read_ticket(ticket), q.read_capabilities(caps))
    assert [f.message for f in records] == [e["message"] for e in expected]


def test_a_changed_record_is_validated_as_it_now_is():
    caps = q.read_capabilities(CAPS)
    ticket = q.read_ticket(TICKET)
    feature = ticket.features[0]
    renamed = feature._replace(options=(feature.options[0]._replace(name="ns:Nothing"),))
    ticket = ticket._replace(features=(renamed,) + ticket.features[1:])
    findings = q.validate(ticket, caps)
    assert any(f.finding == "optionNotOffered" and f.path == "/features/0/options/0"
               for f in findings)


def test_documents_that_cannot_be_answered_from_are_document_errors():
    with pytest.raises(q.DocumentError) as not_loaded:
        q.features(DATA / "not-well-formed.xml")
    fate = ptpc_lines("features", "--format", "json", DATA / "not-well-formed.xml")[0]
    error = not_loaded.value
    assert (error.file, error.line, error.column, error.reason) == (
        fate["file"], fate["line"], fate["column"], fate["reason"])
    with pytest.raises(q.DocumentError) as wrong:
        q.validate(TICKET, TICKET)
    expected = ptpc_lines("validate", "--format", "json", TICKET, TICKET)[0]
    assert wrong.value.kind == "PrintTicket" and wrong.value.reason == expected["error"]
    with pytest.raises(q.DocumentError, match="not a PrintTicket"):
        q.diff(TICKET, CAPS)
    with pytest.raises(q.DocumentError) as foreign:
        q.diff(b"<html/>", TICKET)
    assert foreign.value.kind is None and "'html'" in foreign.value.reason
    with pytest.raises(TypeError):
        q.diff(q.read_ticket(TICKET), q.read_capabilities(CAPS))
