"""Read Print Schema documents (PrintTicket, PrintCapabilities) into records.

    >>> import qoptpcparser
    >>> ticket = qoptpcparser.read_ticket("print-ticket.xml")
    >>> ticket.copies, ticket.duplex
    (2, <Duplex.TwoSidedLongEdge: 2>)

A source is a path (str or os.PathLike), bytes, bytearray, memoryview or a
binary file object. Attributes are the C++ fields in snake_case; to_dict()
gives the JSON form of ``ptpc``, under the C++ names. The analyses
(check, features, diff, validate) are ptpc's own and give its findings.
"""

import json
import os

from . import _native, _records
from ._records import (
    RECORD_CLASSES, CODED_FIELDS, snake_case,
    SchemaValueType, OptionConstraint, Collate, Duplex, InputBin, Orientation, PageScaling,
    TrueTypeFontMode, DeviceFontSubstitution, OutputColor,
)

globals().update(RECORD_CLASSES)

__version__ = _native.__version__

__all__ = [
    "read_ticket", "read_capabilities", "check", "features", "diff", "validate",
    "Error", "ComError", "DocumentError", "Fate", "Offer", "OfferedFeature", "OfferedOption",
    "OfferedParameter", "OfferedMediaSize", "Change", "ChangeSide", "Finding", "ipp_job", "ipp_printer",
    "SchemaValueType", "OptionConstraint", "Collate", "Duplex", "InputBin", "Orientation",
    "PageScaling", "TrueTypeFontMode", "DeviceFontSubstitution", "OutputColor",
    *RECORD_CLASSES,
]


# --- errors ----------------------------------------------------------------

class Error(Exception):
    """Trouble of the library's host: a library that made no document, or never loaded it."""


class ComError(Error):
    """A COM error that reached the host: `hresult` (unsigned) and the error's `text`."""

    def __init__(self, hresult, text):
        super().__init__(f"COM error 0x{hresult:x}: {text}")
        self.hresult = hresult
        self.text = text


class DocumentError(Error):
    """A document that an analysis cannot answer from: it did not load (`line`,
    `column` and the parser's `reason`) or it is of another kind (`kind` is what
    it is, None when not Print Schema; `reason` says what was found)."""

    def __init__(self, fate, reason):
        super().__init__(f"{fate.file or '<bytes>'}: {reason}")
        self.fate = fate
        self.file = fate.file
        self.kind = fate.kind
        self.line = fate.line
        self.column = fate.column
        self.reason = reason


# --- the JSON lines of ptpc as objects --------------------------------------

class _JsonObject:
    """An object of ptpc's JSON lines: each key an attribute in snake_case
    (None when the line has no such member); to_dict() gives the line."""

    _members = ()
    _nested = {}

    def __init__(self, members):
        self._json = members
        for key in self._members:
            value = members.get(key)
            nested = self._nested.get(key)
            if nested is not None and value is not None:
                value = [nested(v) for v in value] if isinstance(value, list) else nested(value)
            setattr(self, snake_case(key), value)

    def to_dict(self):
        """The JSON object as ptpc writes it."""
        return json.loads(json.dumps(self._json))

    def __eq__(self, other):
        return type(self) is type(other) and self._json == other._json

    __hash__ = None

    def __repr__(self):
        shown = ", ".join(f"{snake_case(k)}={getattr(self, snake_case(k))!r}"
                          for k in self._members if k in self._json)
        return f"{type(self).__name__}({shown})"


_FATE_MEMBERS = ("file", "loaded", "kind", "root", "warnings", "line", "column", "reason")


class Fate(_JsonObject):
    """What became of a document, as ptpc check reports it: `loaded`; for a document
    that loaded its `kind` ("PrintTicket", "PrintCapabilities" or None when not Print
    Schema), `root` and `warnings`; for one that did not, `line`, `column` and `reason`.
    `file` is the path read, None for bytes."""
    _members = _FATE_MEMBERS


class OfferedOption(_JsonObject):
    """An option as ptpc features shows it: name, display_name, constraint (keyword)."""
    _members = ("name", "displayName", "constraint")


class OfferedFeature(_JsonObject):
    """A feature as ptpc features shows it: name, display_name, options."""
    _members = ("name", "displayName", "options")
    _nested = {"options": OfferedOption}


class OfferedParameter(_JsonObject):
    """A parameter definition as ptpc features shows it: its type, range, step, lengths,
    unit and default (None where the definition does not say)."""
    _members = ("name", "displayName", "dataType", "minValue", "maxValue", "multiple",
                "minLength", "maxLength", "unit", "default")


class OfferedMediaSize(_JsonObject):
    """A media size: width and height in microns, width_mm and height_mm."""
    _members = ("name", "displayName", "width", "height", "widthMm", "heightMm")


class Offer(_JsonObject):
    """What a printer offers (ptpc features): features, parameters, media_sizes; with
    the document's fate members when read from a source."""
    _members = _FATE_MEMBERS + ("features", "parameters", "mediaSizes")
    _nested = {"features": OfferedFeature, "parameters": OfferedParameter,
               "mediaSizes": OfferedMediaSize}


class ChangeSide(_JsonObject):
    """One side of a change: `path` in the record's JSON form, the `value` there
    (None for a move), the `keyword` behind a code."""
    _members = ("path", "value", "keyword")


class Change(_JsonObject):
    """A difference, as a line of ptpc diff: files, change ("changed", "added",
    "removed", "moved"), a, b and message."""
    _members = ("files", "change", "a", "b", "message")
    _nested = {"a": ChangeSide, "b": ChangeSide}


class Finding(_JsonObject):
    """A line of ptpc validate: file, capabilities_file, finding (its kind), path in
    the ticket's record, capabilities_path (None when none), message."""
    _members = ("file", "capabilitiesFile", "finding", "path", "capabilitiesPath", "message")


# --- sources ----------------------------------------------------------------

def _document(source):
    """The bytes of a source and its file name (None for bytes)."""
    if isinstance(source, (bytes, bytearray, memoryview)):
        return source, None
    if isinstance(source, (str, os.PathLike)):
        path = os.fspath(source)
        with open(path, "rb") as file:
            return file.read(), os.fsdecode(path)
    read = getattr(source, "read", None)
    if read is None:
        raise TypeError(f"a source is a path, bytes or a binary file, not {type(source).__name__}")
    data = read()
    if not isinstance(data, (bytes, bytearray, memoryview)):
        raise TypeError("a file source must be opened in binary mode")
    name = getattr(source, "name", None)
    return data, name if isinstance(name, str) else None


def _read(native, source, *options):
    return _read_bytes(native, *_document(source), *options)


def _read_bytes(native, data, name, *options):
    record, fate, wrong_kind = native(data, *options, json.dumps(name, ensure_ascii=False))
    record.fate = Fate(json.loads(fate))
    return record, wrong_kind


def read_ticket(source):
    """The PrintTicketData record of a PrintTicket; `.fate` tells whether it loaded
    (a document that does not load gives the library's defaults)."""
    return _read(_native.read_ticket, source)[0]


def read_capabilities(source, custom_printer_only=False):
    """The PrintCapabilitiesData record of a PrintCapabilities document; with
    custom_printer_only the library reads only the custom system printer block."""
    return _read(_native.read_capabilities, source, bool(custom_printer_only))[0]


def check(source):
    """Whether the document loads and as which kind, as ptpc check reports it."""
    data, name = _document(source)
    return Fate(json.loads(_native.check(data, json.dumps(name, ensure_ascii=False))))


_READERS = {"PrintTicket": (PrintTicketData, lambda s: _read(_native.read_ticket, s)),
            "PrintCapabilities": (PrintCapabilitiesData,
                                  lambda s: _read(_native.read_capabilities, s, False))}


def _answerable(source, kind):
    """The record of `source` as `kind`: a record of that class as it is, a source
    read; DocumentError for a document that does not load or is of another kind."""
    cls, reader = _READERS[kind]
    if isinstance(source, cls):
        return source
    if isinstance(source, tuple(c for c, _ in _READERS.values())):
        raise TypeError(f"expected a {cls.__name__}, not a {type(source).__name__}")
    record, wrong_kind = reader(source)
    if not record.fate.loaded:
        raise DocumentError(record.fate, record.fate.reason)
    if wrong_kind is not None:
        raise DocumentError(record.fate, wrong_kind)
    return record


def _name(record):
    fate = record.fate
    return json.dumps(fate.file if fate is not None else None, ensure_ascii=False)


def _fate_members(record):
    fate = record.fate
    return fate.to_dict() if fate is not None else {}


def features(capabilities):
    """What a printer offers, as ptpc features shows it."""
    record = _answerable(capabilities, "PrintCapabilities")
    members = _fate_members(record)
    members.update(json.loads(_native.features(record)))
    return Offer(members)


def _kind_of(source):
    """The kind of a record, or of a source's document told by its root element."""
    for kind, (cls, _) in _READERS.items():
        if isinstance(source, cls):
            return kind, source
    data, name = _document(source)
    ticket, wrong_kind = _read_bytes(_native.read_ticket, data, name)
    fate = ticket.fate
    if not fate.loaded:
        raise DocumentError(fate, fate.reason)
    if fate.kind is None:
        raise DocumentError(fate, wrong_kind)
    if fate.kind == "PrintTicket":
        return "PrintTicket", ticket
    return "PrintCapabilities", _read_bytes(_native.read_capabilities, data, name, False)[0]


def diff(a, b):
    """What differs between two tickets or two capabilities documents, as the
    Change lines of ptpc diff; the kind is told by the first document's root."""
    kind, first = _kind_of(a)
    second = _answerable(b, kind)
    native = _native.diff_tickets if kind == "PrintTicket" else _native.diff_capabilities
    files = f"[{_name(first)},{_name(second)}]"
    return [Change(json.loads(line)) for line in native(first, second, files)]


def validate(ticket, capabilities):
    """Whether the printer honours the ticket, as the Finding lines of ptpc validate."""
    t = _answerable(ticket, "PrintTicket")
    c = _answerable(capabilities, "PrintCapabilities")
    return [Finding(json.loads(line)) for line in _native.validate(t, c, _name(t), _name(c))]


def _document_as(source, kind):
    """The bytes of a source and its record read as `kind`; DocumentError as for the
    analyses. A record alone will not do: the IPP mapping resolves each prefix through
    the document's own namespace declarations, which a record does not keep."""
    if isinstance(source, tuple(c for c, _ in _READERS.values())):
        raise TypeError("the IPP mapping reads the document's namespace declarations, which "
                        "a record does not keep: give the document (a path, bytes or a binary "
                        "file)")
    data, name = _document(source)
    options = () if kind == "PrintTicket" else (False,)
    native = _native.read_ticket if kind == "PrintTicket" else _native.read_capabilities
    record, wrong_kind = _read_bytes(native, data, name, *options)
    if not record.fate.loaded:
        raise DocumentError(record.fate, record.fate.reason)
    if wrong_kind is not None:
        raise DocumentError(record.fate, wrong_kind)
    return record, data


def ipp_job(ticket, capabilities=None):
    """The ticket's IPP Job Template attributes, as ptpc ipp job gives them:
    {"attributes": {...}, "unmapped": [...]}; with `capabilities`, what the printer
    does not offer is left out and listed under "unsupported"."""
    record, data = _document_as(ticket, "PrintTicket")
    offered, offered_data = (None, None) if capabilities is None else \
        _document_as(capabilities, "PrintCapabilities")
    return json.loads(_native.ipp.job(record, data, offered, offered_data))


def ipp_printer(capabilities, ticket=None):
    """The printer's IPP attributes (xxx-supported), as ptpc ipp printer gives them:
    {"attributes": {...}, "unmapped": [...]}; with a default `ticket`, its xxx-default
    attributes too, with what of it does not map or is not offered under
    "defaultsUnmapped" and "defaultsUnsupported"."""
    record, data = _document_as(capabilities, "PrintCapabilities")
    defaults, defaults_data = (None, None) if ticket is None else \
        _document_as(ticket, "PrintTicket")
    return json.loads(_native.ipp.printer(record, data, defaults, defaults_data))


_native.bind(RECORD_CLASSES, CODED_FIELDS, Error, ComError)
_records.to_json = _native.to_json
