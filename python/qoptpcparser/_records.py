"""The records of the library and the codes of their fields, as Python types.

Each record is an immutable tuple subclass whose attributes are the C++
record's fields in snake_case (``mediaSizes`` is ``media_sizes``); lists
are tuples. ``to_dict()`` gives the JSON form that ``ptpc`` prints, under
the C++ names. The native module fills these classes in directly.
"""

import collections
import enum
import json

# --- the codes -------------------------------------------------------------

_NOT_SET = " 0 is both this keyword and the value of a ticket that does not set the field."


def _codes(name, doc, members):
    codes = enum.IntEnum(name, [(member, value) for member, value, _ in members])
    codes.__doc__ = doc
    codes.__module__ = "qoptpcparser"
    for member, value, text in members:
        codes[member].__doc__ = text
    return codes


SchemaValueType = _codes("SchemaValueType", "SchemaValue.type: which field holds the value.", [
    ("Integer", 0, "xsd:integer: `integer` holds the value."),
    ("Real", 1, "any other type name: `real` holds the value."),
    ("String", 2, "xsd:string, or no type: `text` holds the value. The default of a value."),
    ("QName", 3, "xsd:QName: `text` holds the keyword."),
])
OptionConstraint = _codes("OptionConstraint", "SchemaOption.constraint (psf:constrained).", [
    ("None_", 0, "psk:None, and an absent, empty or unlisted attribute (C++ None)."),
    ("PrintTicketSettings", 1, "psk:PrintTicketSettings"),
    ("AdminSettings", 2, "psk:AdminSettings"),
    ("DeviceSettings", 3, "psk:DeviceSettings"),
])
Collate = _codes("Collate", "PrintTicketData.collate, set by psk:DocumentCollate.", [
    ("Collated", 0, "psk:Collated." + _NOT_SET),
    ("Other", 1, "any other option, psk:Uncollated in practice."),
])
Duplex = _codes("Duplex", "PrintTicketData.duplex, set by psk:JobDuplexAllDocumentsContiguously; "
                "an unlisted option leaves it as it was.", [
    ("OneSided", 0, "psk:OneSided." + _NOT_SET),
    ("TwoSidedShortEdge", 1, "psk:TwoSidedShortEdge"),
    ("TwoSidedLongEdge", 2, "psk:TwoSidedLongEdge"),
])
InputBin = _codes("InputBin", "PrintTicketData.input_bin, set by psk:JobInputBin.", [
    ("AutoSelect", 0, "psk:AutoSelect." + _NOT_SET),
    ("Manual", 1, "psk:Manual"),
    ("Cassette", 2, "psk:Cassette"),
    ("Tractor", 3, "psk:Tractor"),
    ("Other", 4, "any other option."),
])
Orientation = _codes("Orientation", "PrintTicketData.orientation, set by psk:PageOrientation; "
                     "an unlisted option leaves it as it was.", [
    ("Landscape", 0, "psk:Landscape." + _NOT_SET),
    ("Portrait", 1, "psk:Portrait"),
    ("ReverseLandscape", 2, "psk:ReverseLandscape"),
    ("ReversePortrait", 3, "psk:ReversePortrait"),
])
PageScaling = _codes("PageScaling", "PrintTicketData.page_scaling: always 0.", [
    ("Always", 0, "the one value; psk:PageScaling sets it whatever its option, and a ticket "
     "without it has it too."),
])
TrueTypeFontMode = _codes("TrueTypeFontMode",
                          "PrintTicketData.true_type_font_mode, set by psk:PageTrueTypeFontMode.", [
    ("Automatic", 0, "psk:Automatic." + _NOT_SET),
    ("DownloadAsOutlineFont", 1, "psk:DownloadAsOutlineFont"),
    ("DownloadAsRasterFont", 2, "psk:DownloadAsRasterFont"),
    ("DownloadAsNativeTrueTypeFont", 3, "psk:DownloadAsNativeTrueTypeFont"),
    ("Other", 4, "any other option."),
])
DeviceFontSubstitution = _codes(
    "DeviceFontSubstitution",
    "PrintTicketData.device_font_substitution, set by psk:PageDeviceFontSubstitution.", [
        ("Off", 0, "psk:Off." + _NOT_SET),
        ("Other", 1, "any other option, psk:On in practice."),
    ])
OutputColor = _codes("OutputColor", "PrintTicketData.output_color, set by psk:PageOutputColor.", [
    ("Color", 0, "psk:Color." + _NOT_SET),
    ("Other", 1, "any other option, psk:Grayscale in practice."),
    ("Monochrome", 2, "psk:Monochrome"),
])

# The enum of each coded field, by the field's C++ name.
CODED_FIELDS = {
    "type": SchemaValueType, "constraint": OptionConstraint, "collate": Collate,
    "duplex": Duplex, "inputBin": InputBin, "orientation": Orientation,
    "pageScaling": PageScaling, "trueTypeFontMode": TrueTypeFontMode,
    "deviceFontSubstitution": DeviceFontSubstitution, "outputColor": OutputColor,
}

# --- the records -----------------------------------------------------------

# Each record's fields in the C++ declaration order: (C++ name, doc).
_LAYOUTS = {
    "SchemaValue": ("A psf:Value: its type, and the field of that type that holds it.", [
        ("type", "SchemaValueType: which of the fields below holds the value."),
        ("text", "str: the text of a String, the keyword of a QName."),
        ("integer", "int: the value of an Integer."),
        ("real", "float: the value of a Real (inf and nan included)."),
    ]),
    "SchemaProperty": ("A psf:Property.", [
        ("name", "str: the name attribute."),
        ("value", "SchemaValue: its psf:Value (the defaults when it has none)."),
        ("properties", "tuple[SchemaProperty, ...]: nested psf:Property elements."),
    ]),
    "SchemaScoredProperty": ("A psf:ScoredProperty.", [
        ("name", "str: the name attribute."),
        ("value", "SchemaValue: its psf:Value (the defaults for a psf:ParameterRef)."),
    ]),
    "SchemaOption": ("A psf:Option.", [
        ("name", "str: the name attribute; empty when there is none."),
        ("constraint", "OptionConstraint: the psf:constrained attribute."),
        ("scoredProperties", "tuple[SchemaScoredProperty, ...]"),
        ("properties", "tuple[SchemaProperty, ...]"),
    ]),
    "SchemaFeature": ("A psf:Feature.", [
        ("name", "str: the name attribute."),
        ("properties", "tuple[SchemaProperty, ...]"),
        ("options", "tuple[SchemaOption, ...]: in a ticket, the first is the one selected."),
    ]),
    "SchemaParameterDef": ("A psf:ParameterDef of a capabilities document.", [
        ("name", "str: the name attribute."),
        ("value", "SchemaValue: never filled; a definition carries no value of its own."),
        ("properties", "tuple[SchemaProperty, ...]: what the definition states."),
        ("options", "tuple[SchemaOption, ...]"),
    ]),
    "SchemaParameterInit": ("A psf:ParameterInit of a ticket.", [
        ("name", "str: the name attribute."),
        ("value", "SchemaValue: its psf:Value."),
    ]),
    "MediaSizeEntry": ("One option of a psk:PageMediaSize feature of a capabilities document.", [
        ("name", "str: the option's name."),
        ("displayName", "str: the text of the option's first psf:Property."),
        ("width", "int: microns, as written; 0 when not an xsd:integer."),
        ("height", "int: microns, as written; 0 when not an xsd:integer."),
    ]),
    "PrintTicketData": ("The record of a PrintTicket. `fate` tells whether the document loaded; "
                        "one that did not gives the defaults.", [
        ("parameterInits", "tuple[SchemaParameterInit, ...]"),
        ("features", "tuple[SchemaFeature, ...]"),
        ("properties", "tuple[SchemaProperty, ...]"),
        ("copies", "int: psk:JobCopiesAllDocuments; 1 by default, 0 when not an xsd:integer."),
        ("devmodeSnapshot", "str: the text of ns0000:PageDevmodeSnapshot, not decoded."),
        ("collate", "Collate: psk:DocumentCollate."),
        ("duplex", "Duplex: psk:JobDuplexAllDocumentsContiguously."),
        ("inputBin", "InputBin: psk:JobInputBin."),
        ("orientation", "Orientation: psk:PageOrientation."),
        ("pageScaling", "PageScaling: always 0."),
        ("trueTypeFontMode", "TrueTypeFontMode: psk:PageTrueTypeFontMode."),
        ("deviceFontSubstitution", "DeviceFontSubstitution: psk:PageDeviceFontSubstitution."),
        ("outputColor", "OutputColor: psk:PageOutputColor."),
        ("deviceBitsPerPixel", "int: a property of psk:PageOutputColor; 0 = not set."),
        ("driverBitsPerPixel", "int: a property of psk:PageOutputColor; 0 = not set."),
        ("mediaSizeName", "str: the psk:PageMediaSize option's name."),
        ("mediaWidth", "int: microns, as written; 0 = not set."),
        ("mediaHeight", "int: microns, as written; 0 = not set."),
        ("resolutionX", "int: dots per inch, as written; 0 = not set."),
        ("resolutionY", "int: dots per inch, as written; 0 = not set."),
    ]),
    "PrintCapabilitiesData": ("The record of a PrintCapabilities document. `fate` tells whether "
                              "the document loaded; one that did not gives the defaults.", [
        ("parameterDefs", "tuple[SchemaParameterDef, ...]"),
        ("features", "tuple[SchemaFeature, ...]"),
        ("properties", "tuple[SchemaProperty, ...]"),
        ("mediaSizes", "tuple[MediaSizeEntry, ...]: from every psk:PageMediaSize feature."),
        ("customPrinterVersionOk", "int"),
        ("customLibraryName", "str: csp:LibraryName's text; reported, never loaded."),
    ]),
}


def snake_case(name):
    """mediaSizes -> media_sizes, resolutionX -> resolution_x."""
    return "".join("_" + c.lower() if c.isupper() else c for c in name)


# Set by the package once the native module is there: a record's JSON text
# as ptpc writes it, or None for a type it has no JSON of its own for.
to_json = None


class _Record:
    """What every record class shares: the JSON form."""

    __slots__ = ()
    _keys = ()

    def to_dict(self):
        """The record as the JSON form that ptpc prints: same keys, same order,
        same numbers and texts (a real that is not finite as "NaN", "Infinity" or
        "-Infinity")."""
        text = to_json(self)
        if text is None:  # a media size entry: flat, and its numbers are ints
            return dict(zip(self._keys, self))
        return json.loads(text)

    # Equality is the native module's: of one type, and field for field.


def _record_class(name, doc, fields, top_level):
    keys = tuple(key for key, _ in fields)
    base = collections.namedtuple(name, [snake_case(key) for key in keys], module="qoptpcparser")
    for key, text in fields:
        getattr(base, snake_case(key)).__doc__ = text + f" (JSON: {key})"
    namespace = {"__doc__": doc, "_keys": keys, "__module__": "qoptpcparser"}
    if not top_level:
        namespace["__slots__"] = ()
    else:
        namespace["fate"] = None  # the instance's own, set when it is read
    return type(name, (_Record, base), namespace)


RECORD_CLASSES = {
    name: _record_class(name, doc, fields, name.startswith("Print"))
    for name, (doc, fields) in _LAYOUTS.items()
}
