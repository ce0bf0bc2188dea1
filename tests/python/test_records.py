"""The records from Python are ptpc's JSON form, field for field."""

import math

import pytest

import qoptpcparser as q
from qoptpcparser import _native

from conftest import DOCUMENTS, EXAMPLES, ptpc_lines


@pytest.mark.parametrize("command, read", [
    (["ticket"], q.read_ticket),
    (["caps"], q.read_capabilities),
    (["caps", "--custom-printer-only"], lambda s: q.read_capabilities(s, custom_printer_only=True)),
])
def test_every_document_gives_the_tools_record(command, read):
    expected = ptpc_lines(*command, *DOCUMENTS)
    assert len(expected) == len(DOCUMENTS)
    for path, record in zip(DOCUMENTS, expected):
        assert read(path).to_dict() == record, path.name


def test_fields_are_typed_and_named_in_snake_case():
    ticket = q.read_ticket(EXAMPLES / "print-ticket.xml")
    assert ticket.duplex is q.Duplex.TwoSidedLongEdge
    assert isinstance(ticket.parameter_inits[0].value.type, q.SchemaValueType)
    assert ticket.features[0].options[0].constraint is q.OptionConstraint.None_
    caps = q.read_capabilities(EXAMPLES / "print-capabilities.xml")
    assert caps.media_sizes[0].display_name == "A4"
    assert list(caps.to_dict())[:4] == ["parameterDefs", "features", "properties", "mediaSizes"]


def test_each_code_enum_has_a_member_for_every_code_the_library_gives():
    enums = {"collate": q.Collate, "duplex": q.Duplex, "inputBin": q.InputBin,
             "orientation": q.Orientation, "trueTypeFontMode": q.TrueTypeFontMode,
             "deviceFontSubstitution": q.DeviceFontSubstitution, "outputColor": q.OutputColor}
    tables = _native.code_tables()
    assert set(tables) == set(enums)
    for field, (keywords, other) in tables.items():
        codes = enums[field]
        for keyword, code in keywords:
            assert codes(code).name == keyword.removeprefix("psk:"), field
        expected = {code for _, code in keywords} | ({other} if other is not None else set())
        assert {member.value for member in codes} == expected, field
    assert [m.value for m in q.PageScaling] == [0]


def ticket_with_reals(*texts):
    parameters = "".join(
        f'<psf:ParameterInit name="ns:P{i}"><psf:Value xsi:type="xsd:double">{t}</psf:Value>'
        '</psf:ParameterInit>' for i, t in enumerate(texts))
    return ('<psf:PrintTicket version="1" '
            'xmlns:psf="http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
            f'xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:ns="urn:x">{parameters}'
            '</psf:PrintTicket>').encode()


def test_reals_are_floats_and_the_json_form_writes_the_others_as_text(tmp_path):
    document = ticket_with_reals("0.5", "1e999", "-1e999")
    ticket = q.read_ticket(document)
    assert [p.value.real for p in ticket.parameter_inits] == [0.5, math.inf, -math.inf]
    path = tmp_path / "reals.xml"
    path.write_bytes(document)
    assert ticket.to_dict() == ptpc_lines("ticket", path)[0]
    assert [p["value"]["real"] for p in ticket.to_dict()["parameterInits"]] == [
        0.5, "Infinity", "-Infinity"]
    value = ticket.parameter_inits[0].value._replace(real=math.nan)
    assert value.to_dict() == {"type": 1, "text": "", "integer": 0, "real": "NaN"}
    assert ticket == q.read_ticket(document)


def test_records_compare_by_kind_and_fields_and_show_them():
    ticket = q.read_ticket(EXAMPLES / "print-ticket.xml")
    again = q.read_ticket((EXAMPLES / "print-ticket.xml").read_bytes())
    assert ticket == again and hash(ticket) == hash(again)
    assert ticket != q.read_ticket(EXAMPLES / "print-ticket-held.xml")
    assert ticket._replace(copies=3) != ticket
    init = ticket.parameter_inits[0]
    scored = q.SchemaScoredProperty(init.name, init.value)
    assert scored != init and init != tuple(init)
    assert repr(ticket.features[0]).startswith("SchemaFeature(name='psk:DocumentCollate', ")
    assert "copies=2" in repr(ticket)


def test_a_document_that_does_not_load_gives_the_defaults_and_says_so():
    ticket = q.read_ticket(b"<psf:PrintTicket")
    assert not ticket.fate.loaded and ticket.fate.line == 1 and ticket.fate.reason
    assert ticket.to_dict() == ptpc_lines("ticket", "/dev/null")[0]
    assert ticket.copies == 1 and ticket.features == ()


def _stub_fields():
    """{class name: {field: annotation text}} from the package's type stubs."""
    import ast
    import pathlib
    stubs = pathlib.Path(q.__file__).with_name("__init__.pyi")
    fields = {}
    for node in ast.parse(stubs.read_text()).body:
        if isinstance(node, ast.ClassDef) and node.name in q.RECORD_CLASSES:
            fields[node.name] = {item.name: ast.unparse(item.returns) for item in node.body
                                 if isinstance(item, ast.FunctionDef)
                                 and any(ast.unparse(d) == "property" for d in item.decorator_list)}
    return fields


def _annotation_of(value):
    if isinstance(value, tuple) and not hasattr(value, "_fields"):
        return "tuple[" + (type(value[0]).__name__ if value else "") + ", ...]"
    return type(value).__name__


def test_the_type_stubs_name_each_fields_type_as_the_records_have_it():
    records = [q.read_ticket(EXAMPLES / "print-ticket.xml"),
               q.read_capabilities(EXAMPLES / "print-capabilities.xml")]
    seen = {}

    def visit(record):
        for field in record._fields:
            value = getattr(record, field)
            seen.setdefault((type(record).__name__, field), set()).add(_annotation_of(value))
            items = value if isinstance(value, tuple) and not hasattr(value, "_fields") else [value]
            for item in items:
                if hasattr(item, "_fields"):
                    visit(item)

    for record in records:
        visit(record)
    stubs = _stub_fields()
    for (cls, field), annotations in seen.items():
        stub = stubs[cls][field]
        # An empty tuple does not tell its items' type; any tuple stub will do.
        for annotation in annotations:
            if annotation == "tuple[, ...]":
                assert stub.startswith("tuple["), (cls, field, stub)
            else:
                assert stub == annotation, (cls, field, stub, annotation)
