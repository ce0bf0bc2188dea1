"""Types of qoptpcparser: records, codes, analyses and errors."""

import enum
import os
from typing import IO, Any, Optional, Union


Source = Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes, bytearray, memoryview, IO[bytes]]

__version__: str

class SchemaValueType(enum.IntEnum):
    """SchemaValue.type: which field holds the value."""
    Integer = 0
    """xsd:integer: `integer` holds the value."""
    Real = 1
    """any other type name: `real` holds the value."""
    String = 2
    """xsd:string, or no type: `text` holds the value. The default of a value."""
    QName = 3
    """xsd:QName: `text` holds the keyword."""

class OptionConstraint(enum.IntEnum):
    """SchemaOption.constraint (psf:constrained)."""
    None_ = 0
    """psk:None, and an absent, empty or unlisted attribute (C++ None)."""
    PrintTicketSettings = 1
    """psk:PrintTicketSettings"""
    AdminSettings = 2
    """psk:AdminSettings"""
    DeviceSettings = 3
    """psk:DeviceSettings"""

class Collate(enum.IntEnum):
    """PrintTicketData.collate, set by psk:DocumentCollate."""
    Collated = 0
    """psk:Collated. 0 is both this keyword and the value of a ticket that does not set the field."""
    Other = 1
    """any other option, psk:Uncollated in practice."""

class Duplex(enum.IntEnum):
    """PrintTicketData.duplex, set by psk:JobDuplexAllDocumentsContiguously; an unlisted option leaves it as it was."""
    OneSided = 0
    """psk:OneSided. 0 is both this keyword and the value of a ticket that does not set the field."""
    TwoSidedShortEdge = 1
    """psk:TwoSidedShortEdge"""
    TwoSidedLongEdge = 2
    """psk:TwoSidedLongEdge"""

class InputBin(enum.IntEnum):
    """PrintTicketData.input_bin, set by psk:JobInputBin."""
    AutoSelect = 0
    """psk:AutoSelect. 0 is both this keyword and the value of a ticket that does not set the field."""
    Manual = 1
    """psk:Manual"""
    Cassette = 2
    """psk:Cassette"""
    Tractor = 3
    """psk:Tractor"""
    Other = 4
    """any other option."""

class Orientation(enum.IntEnum):
    """PrintTicketData.orientation, set by psk:PageOrientation; an unlisted option leaves it as it was."""
    Landscape = 0
    """psk:Landscape. 0 is both this keyword and the value of a ticket that does not set the field."""
    Portrait = 1
    """psk:Portrait"""
    ReverseLandscape = 2
    """psk:ReverseLandscape"""
    ReversePortrait = 3
    """psk:ReversePortrait"""

class PageScaling(enum.IntEnum):
    """PrintTicketData.page_scaling: always 0."""
    Always = 0
    """the one value; psk:PageScaling sets it whatever its option, and a ticket without it has it too."""

class TrueTypeFontMode(enum.IntEnum):
    """PrintTicketData.true_type_font_mode, set by psk:PageTrueTypeFontMode."""
    Automatic = 0
    """psk:Automatic. 0 is both this keyword and the value of a ticket that does not set the field."""
    DownloadAsOutlineFont = 1
    """psk:DownloadAsOutlineFont"""
    DownloadAsRasterFont = 2
    """psk:DownloadAsRasterFont"""
    DownloadAsNativeTrueTypeFont = 3
    """psk:DownloadAsNativeTrueTypeFont"""
    Other = 4
    """any other option."""

class DeviceFontSubstitution(enum.IntEnum):
    """PrintTicketData.device_font_substitution, set by psk:PageDeviceFontSubstitution."""
    Off = 0
    """psk:Off. 0 is both this keyword and the value of a ticket that does not set the field."""
    Other = 1
    """any other option, psk:On in practice."""

class OutputColor(enum.IntEnum):
    """PrintTicketData.output_color, set by psk:PageOutputColor."""
    Color = 0
    """psk:Color. 0 is both this keyword and the value of a ticket that does not set the field."""
    Other = 1
    """any other option, psk:Grayscale in practice."""
    Monochrome = 2
    """psk:Monochrome"""

class SchemaValue(tuple[Any, ...]):
    """A psf:Value: its type, and the field of that type that holds it."""
    @property
    def type(self) -> SchemaValueType:
        """SchemaValueType: which of the fields below holds the value. (JSON: type)"""
    @property
    def text(self) -> str:
        """str: the text of a String, the keyword of a QName. (JSON: text)"""
    @property
    def integer(self) -> int:
        """int: the value of an Integer. (JSON: integer)"""
    @property
    def real(self) -> float:
        """float: the value of a Real (inf and nan included). (JSON: real)"""
    def __new__(cls, type: Any, text: Any, integer: Any, real: Any) -> "SchemaValue": ...
    def _replace(self, **fields: Any) -> "SchemaValue": ...
    def to_dict(self) -> dict[str, Any]:
        """The JSON form that ptpc prints: same keys, same order."""

class SchemaProperty(tuple[Any, ...]):
    """A psf:Property."""
    @property
    def name(self) -> str:
        """str: the name attribute. (JSON: name)"""
    @property
    def value(self) -> SchemaValue:
        """SchemaValue: its psf:Value (the defaults when it has none). (JSON: value)"""
    @property
    def properties(self) -> tuple[SchemaProperty, ...]:
        """tuple[SchemaProperty, ...]: nested psf:Property elements. (JSON: properties)"""
    def __new__(cls, name: Any, value: Any, properties: Any) -> "SchemaProperty": ...
    def _replace(self, **fields: Any) -> "SchemaProperty": ...
    def to_dict(self) -> dict[str, Any]:
        """The JSON form that ptpc prints: same keys, same order."""

class SchemaScoredProperty(tuple[Any, ...]):
    """A psf:ScoredProperty."""
    @property
    def name(self) -> str:
        """str: the name attribute. (JSON: name)"""
    @property
    def value(self) -> SchemaValue:
        """SchemaValue: its psf:Value (the defaults for a psf:ParameterRef). (JSON: value)"""
    def __new__(cls, name: Any, value: Any) -> "SchemaScoredProperty": ...
    def _replace(self, **fields: Any) -> "SchemaScoredProperty": ...
    def to_dict(self) -> dict[str, Any]:
        """The JSON form that ptpc prints: same keys, same order."""

class SchemaOption(tuple[Any, ...]):
    """A psf:Option."""
    @property
    def name(self) -> str:
        """str: the name attribute; empty when there is none. (JSON: name)"""
    @property
    def constraint(self) -> OptionConstraint:
        """OptionConstraint: the psf:constrained attribute. (JSON: constraint)"""
    @property
    def scored_properties(self) -> tuple[SchemaScoredProperty, ...]:
        """tuple[SchemaScoredProperty, ...] (JSON: scoredProperties)"""
    @property
    def properties(self) -> tuple[SchemaProperty, ...]:
        """tuple[SchemaProperty, ...] (JSON: properties)"""
    def __new__(cls, name: Any, constraint: Any, scored_properties: Any, properties: Any) -> "SchemaOption": ...
    def _replace(self, **fields: Any) -> "SchemaOption": ...
    def to_dict(self) -> dict[str, Any]:
        """The JSON form that ptpc prints: same keys, same order."""

class SchemaFeature(tuple[Any, ...]):
    """A psf:Feature."""
    @property
    def name(self) -> str:
        """str: the name attribute. (JSON: name)"""
    @property
    def properties(self) -> tuple[SchemaProperty, ...]:
        """tuple[SchemaProperty, ...] (JSON: properties)"""
    @property
    def options(self) -> tuple[SchemaOption, ...]:
        """tuple[SchemaOption, ...]: in a ticket, the first is the one selected. (JSON: options)"""
    def __new__(cls, name: Any, properties: Any, options: Any) -> "SchemaFeature": ...
    def _replace(self, **fields: Any) -> "SchemaFeature": ...
    def to_dict(self) -> dict[str, Any]:
        """The JSON form that ptpc prints: same keys, same order."""

class SchemaParameterDef(tuple[Any, ...]):
    """A psf:ParameterDef of a capabilities document."""
    @property
    def name(self) -> str:
        """str: the name attribute. (JSON: name)"""
    @property
    def value(self) -> SchemaValue:
        """SchemaValue: never filled; a definition carries no value of its own. (JSON: value)"""
    @property
    def properties(self) -> tuple[SchemaProperty, ...]:
        """tuple[SchemaProperty, ...]: what the definition states. (JSON: properties)"""
    @property
    def options(self) -> tuple[SchemaOption, ...]:
        """tuple[SchemaOption, ...] (JSON: options)"""
    def __new__(cls, name: Any, value: Any, properties: Any, options: Any) -> "SchemaParameterDef": ...
    def _replace(self, **fields: Any) -> "SchemaParameterDef": ...
    def to_dict(self) -> dict[str, Any]:
        """The JSON form that ptpc prints: same keys, same order."""

class SchemaParameterInit(tuple[Any, ...]):
    """A psf:ParameterInit of a ticket."""
    @property
    def name(self) -> str:
        """str: the name attribute. (JSON: name)"""
    @property
    def value(self) -> SchemaValue:
        """SchemaValue: its psf:Value. (JSON: value)"""
    def __new__(cls, name: Any, value: Any) -> "SchemaParameterInit": ...
    def _replace(self, **fields: Any) -> "SchemaParameterInit": ...
    def to_dict(self) -> dict[str, Any]:
        """The JSON form that ptpc prints: same keys, same order."""

class MediaSizeEntry(tuple[Any, ...]):
    """One option of a psk:PageMediaSize feature of a capabilities document."""
    @property
    def name(self) -> str:
        """str: the option's name. (JSON: name)"""
    @property
    def display_name(self) -> str:
        """str: the text of the option's first psf:Property. (JSON: displayName)"""
    @property
    def width(self) -> int:
        """int: microns, as written; 0 when not an xsd:integer. (JSON: width)"""
    @property
    def height(self) -> int:
        """int: microns, as written; 0 when not an xsd:integer. (JSON: height)"""
    def __new__(cls, name: Any, display_name: Any, width: Any, height: Any) -> "MediaSizeEntry": ...
    def _replace(self, **fields: Any) -> "MediaSizeEntry": ...
    def to_dict(self) -> dict[str, Any]:
        """The JSON form that ptpc prints: same keys, same order."""

class PrintTicketData(tuple[Any, ...]):
    """The record of a PrintTicket. `fate` tells whether the document loaded; one that did not gives the defaults."""
    @property
    def parameter_inits(self) -> tuple[SchemaParameterInit, ...]:
        """tuple[SchemaParameterInit, ...] (JSON: parameterInits)"""
    @property
    def features(self) -> tuple[SchemaFeature, ...]:
        """tuple[SchemaFeature, ...] (JSON: features)"""
    @property
    def properties(self) -> tuple[SchemaProperty, ...]:
        """tuple[SchemaProperty, ...] (JSON: properties)"""
    @property
    def copies(self) -> int:
        """int: psk:JobCopiesAllDocuments; 1 by default, 0 when not an xsd:integer. (JSON: copies)"""
    @property
    def devmode_snapshot(self) -> str:
        """str: the text of ns0000:PageDevmodeSnapshot, not decoded. (JSON: devmodeSnapshot)"""
    @property
    def collate(self) -> Collate:
        """Collate: psk:DocumentCollate. (JSON: collate)"""
    @property
    def duplex(self) -> Duplex:
        """Duplex: psk:JobDuplexAllDocumentsContiguously. (JSON: duplex)"""
    @property
    def input_bin(self) -> InputBin:
        """InputBin: psk:JobInputBin. (JSON: inputBin)"""
    @property
    def orientation(self) -> Orientation:
        """Orientation: psk:PageOrientation. (JSON: orientation)"""
    @property
    def page_scaling(self) -> PageScaling:
        """PageScaling: always 0. (JSON: pageScaling)"""
    @property
    def true_type_font_mode(self) -> TrueTypeFontMode:
        """TrueTypeFontMode: psk:PageTrueTypeFontMode. (JSON: trueTypeFontMode)"""
    @property
    def device_font_substitution(self) -> DeviceFontSubstitution:
        """DeviceFontSubstitution: psk:PageDeviceFontSubstitution. (JSON: deviceFontSubstitution)"""
    @property
    def output_color(self) -> OutputColor:
        """OutputColor: psk:PageOutputColor. (JSON: outputColor)"""
    @property
    def device_bits_per_pixel(self) -> int:
        """int: a property of psk:PageOutputColor; 0 = not set. (JSON: deviceBitsPerPixel)"""
    @property
    def driver_bits_per_pixel(self) -> int:
        """int: a property of psk:PageOutputColor; 0 = not set. (JSON: driverBitsPerPixel)"""
    @property
    def media_size_name(self) -> str:
        """str: the psk:PageMediaSize option's name. (JSON: mediaSizeName)"""
    @property
    def media_width(self) -> int:
        """int: microns, as written; 0 = not set. (JSON: mediaWidth)"""
    @property
    def media_height(self) -> int:
        """int: microns, as written; 0 = not set. (JSON: mediaHeight)"""
    @property
    def resolution_x(self) -> int:
        """int: dots per inch, as written; 0 = not set. (JSON: resolutionX)"""
    @property
    def resolution_y(self) -> int:
        """int: dots per inch, as written; 0 = not set. (JSON: resolutionY)"""
    fate: Optional["Fate"]
    """What became of the document it was read from; None for a record made by hand."""
    def __new__(cls, parameter_inits: Any, features: Any, properties: Any, copies: Any, devmode_snapshot: Any, collate: Any, duplex: Any, input_bin: Any, orientation: Any, page_scaling: Any, true_type_font_mode: Any, device_font_substitution: Any, output_color: Any, device_bits_per_pixel: Any, driver_bits_per_pixel: Any, media_size_name: Any, media_width: Any, media_height: Any, resolution_x: Any, resolution_y: Any) -> "PrintTicketData": ...
    def _replace(self, **fields: Any) -> "PrintTicketData": ...
    def to_dict(self) -> dict[str, Any]:
        """The JSON form that ptpc prints: same keys, same order."""

class PrintCapabilitiesData(tuple[Any, ...]):
    """The record of a PrintCapabilities document. `fate` tells whether the document loaded; one that did not gives the defaults."""
    @property
    def parameter_defs(self) -> tuple[SchemaParameterDef, ...]:
        """tuple[SchemaParameterDef, ...] (JSON: parameterDefs)"""
    @property
    def features(self) -> tuple[SchemaFeature, ...]:
        """tuple[SchemaFeature, ...] (JSON: features)"""
    @property
    def properties(self) -> tuple[SchemaProperty, ...]:
        """tuple[SchemaProperty, ...] (JSON: properties)"""
    @property
    def media_sizes(self) -> tuple[MediaSizeEntry, ...]:
        """tuple[MediaSizeEntry, ...]: from every psk:PageMediaSize feature. (JSON: mediaSizes)"""
    @property
    def custom_printer_version_ok(self) -> int:
        """int (JSON: customPrinterVersionOk)"""
    @property
    def custom_library_name(self) -> str:
        """str: csp:LibraryName's text; reported, never loaded. (JSON: customLibraryName)"""
    fate: Optional["Fate"]
    """What became of the document it was read from; None for a record made by hand."""
    def __new__(cls, parameter_defs: Any, features: Any, properties: Any, media_sizes: Any, custom_printer_version_ok: Any, custom_library_name: Any) -> "PrintCapabilitiesData": ...
    def _replace(self, **fields: Any) -> "PrintCapabilitiesData": ...
    def to_dict(self) -> dict[str, Any]:
        """The JSON form that ptpc prints: same keys, same order."""
class Error(Exception):
    """Trouble of the library's host: a library that made no document, or never loaded it."""

class ComError(Error):
    """A COM error that reached the host."""
    hresult: int
    """The HRESULT, unsigned (0x80004005 for E_FAIL)."""
    text: str
    """The error's text."""
    def __init__(self, hresult: int, text: str) -> None: ...

class DocumentError(Error):
    """A document an analysis cannot answer from: not loaded, or of another kind."""
    fate: "Fate"
    file: Optional[str]
    kind: Optional[str]
    """The kind found: "PrintTicket", "PrintCapabilities", None when not Print Schema or not loaded."""
    line: Optional[int]
    column: Optional[int]
    reason: str
    def __init__(self, fate: "Fate", reason: str) -> None: ...

class _JsonObject:
    def __init__(self, members: dict[str, Any]) -> None: ...
    def to_dict(self) -> dict[str, Any]:
        """The JSON object as ptpc writes it."""

class Fate(_JsonObject):
    """What became of a document, as ptpc check reports it."""
    file: Optional[str]
    loaded: bool
    kind: Optional[str]
    root: Optional[str]
    warnings: Optional[list[str]]
    line: Optional[int]
    column: Optional[int]
    reason: Optional[str]

class OfferedOption(_JsonObject):
    name: str
    display_name: Optional[str]
    constraint: str

class OfferedFeature(_JsonObject):
    name: str
    display_name: Optional[str]
    options: list[OfferedOption]

class OfferedParameter(_JsonObject):
    name: str
    display_name: Optional[str]
    data_type: Optional[str]
    min_value: Any
    max_value: Any
    multiple: Any
    min_length: Any
    max_length: Any
    unit: Optional[str]
    default: Any

class OfferedMediaSize(_JsonObject):
    name: str
    display_name: str
    width: int
    height: int
    width_mm: Union[int, float]
    height_mm: Union[int, float]

class Offer(Fate):
    """What a printer offers, as ptpc features shows it."""
    features: list[OfferedFeature]
    parameters: list[OfferedParameter]
    media_sizes: list[OfferedMediaSize]

class ChangeSide(_JsonObject):
    path: str
    value: Any
    keyword: Optional[str]

class Change(_JsonObject):
    """One line of ptpc diff."""
    files: list[Optional[str]]
    change: str
    a: Optional[ChangeSide]
    b: Optional[ChangeSide]
    message: str

class Finding(_JsonObject):
    """One line of ptpc validate."""
    file: Optional[str]
    capabilities_file: Optional[str]
    finding: str
    path: str
    capabilities_path: Optional[str]
    message: str

def read_ticket(source: Source) -> PrintTicketData:
    """The PrintTicketData record of a PrintTicket; `.fate` tells whether it loaded."""

def read_capabilities(source: Source, custom_printer_only: bool = False) -> PrintCapabilitiesData:
    """The PrintCapabilitiesData record of a PrintCapabilities document."""

def check(source: Source) -> Fate:
    """Whether the document loads and as which kind, as ptpc check reports it."""

def features(capabilities: Union[Source, PrintCapabilitiesData]) -> Offer:
    """What a printer offers, as ptpc features shows it."""

def diff(a: Union[Source, PrintTicketData, PrintCapabilitiesData],
         b: Union[Source, PrintTicketData, PrintCapabilitiesData]) -> list[Change]:
    """What differs between two tickets or two capabilities documents."""

def validate(ticket: Union[Source, PrintTicketData],
             capabilities: Union[Source, PrintCapabilitiesData]) -> list[Finding]:
    """Whether the printer honours the ticket, as the findings of ptpc validate."""

def ipp_job(ticket: Source, capabilities: Optional[Source] = None) -> dict[str, Any]:
    """The ticket's IPP Job Template attributes, as ptpc ipp job gives them:
    {"attributes": {...}, "unmapped": [...]}, and "unsupported" with `capabilities`.
    Documents only, not records: the mapping reads the document's namespace
    declarations. DocumentError for a document that does not load or is of
    another kind."""

def ipp_printer(capabilities: Source, ticket: Optional[Source] = None) -> dict[str, Any]:
    """The printer's IPP attributes (xxx-supported; xxx-default from a default
    `ticket`, with "defaultsUnmapped" and "defaultsUnsupported"), as ptpc ipp
    printer gives them. Documents only, not records."""
