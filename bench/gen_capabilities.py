#!/usr/bin/env python3
"""Writes PrintCapabilities documents of about 10 KB, 100 KB, 1 MB, 10 MB and 100 MB.

The documents look like what a printer driver emits: parameter definitions,
the common standard features, vendor features and media sizes in the
driver's own namespace, and root properties. Larger documents carry more
options and vendor features rather than longer text, so that they stress the
parser with many small nodes as real drivers do. The output is deterministic.

Usage: gen_capabilities.py OUT_DIR [NAME ...]

With names (caps-1m.xml, ...), only those documents are written: each is
built on its own from the seed, so its bytes are the same either way.
"""

import os
import random
import sys
from xml.sax.saxutils import escape

SEED = 20030801
INDENT = "  "

TARGETS = (
    ("caps-10k.xml", 10 * 1024),
    ("caps-100k.xml", 100 * 1024),
    ("caps-1m.xml", 1024 * 1024),
    ("caps-10m.xml", 10 * 1024 * 1024),
    ("caps-100m.xml", 100 * 1024 * 1024),
)

ROOT_OPEN = (
    '<psf:PrintCapabilities'
    ' xmlns:psf="http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework"'
    ' xmlns:psk="http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords"'
    ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"'
    ' xmlns:xsd="http://www.w3.org/2001/XMLSchema"'
    ' xmlns:ns0000="http://schemas.example.com/oemdriverpt/Vendor_Model_1_0"'
    ' version="1">'
)

# (keyword, width in microns, height in microns, display name)
STANDARD_MEDIA = (
    ("psk:ISOA4", 210000, 297000, "A4"),
    ("psk:NorthAmericaLetter", 215900, 279400, "Letter"),
    ("psk:NorthAmericaLegal", 215900, 355600, "Légal"),
    ("psk:ISOA3", 297000, 420000, "A3"),
    ("psk:ISOA5", 148000, 210000, "A5"),
    ("psk:ISOA6", 105000, 148000, "A6"),
    ("psk:JISB4", 257000, 364000, "B4 (JIS)"),
    ("psk:JISB5", 182000, 257000, "B5 (日本)"),
    ("psk:NorthAmericaExecutive", 184150, 266700, "Executive"),
    ("psk:NorthAmericaStatement", 139700, 215900, "Statement"),
    ("psk:NorthAmericaTabloid", 279400, 431800, "Tabloid"),
    ("psk:NorthAmericaNumber10Envelope", 104775, 241300, "Envelope #10"),
    ("psk:NorthAmericaMonarchEnvelope", 98425, 190500, "Envelope Monarch"),
    ("psk:ISODLEnvelope", 110000, 220000, "Enveloppe DL"),
    ("psk:ISOC5Envelope", 162000, 229000, "Umschlag C5"),
    ("psk:ISOC6Envelope", 114000, 162000, "Briefumschlag C6 (groß)"),
    ("psk:JapanHagakiPostcard", 100000, 148000, "はがき"),
    ("psk:JapanDoubleHagakiPostcard", 200000, 148000, "往復はがき"),
    ("psk:JapanChou3Envelope", 120000, 235000, "長形3号"),
    ("psk:JapanKaku2Envelope", 240000, 332000, "角形2号"),
    ("psk:NorthAmerica4x6", 101600, 152400, "4 x 6 in"),
    ("psk:NorthAmerica5x7", 127000, 177800, "5 x 7 in"),
    ("psk:PRC16K", 146000, 215000, "16K"),
    ("psk:ISOB5Envelope", 176000, 250000, "Enveloppe B5"),
)

VENDOR_MEDIA_NAMES = (
    "Photo {w}x{h} mm", "Étiquette {w}x{h}", "Großformat {w}x{h}",
    "日本 写真 {w}x{h}", "Custom {w} x {h} mm", "Carte postale {w}x{h}",
    "Banner {w}x{h} & more",
)

VENDOR_FEATURE_NAMES = (
    "Toner Save", "Qualité d'impression", "Heftung", "Lochung", "Sortierung",
    "Papierstärke", "Mode économique", "日本語 設定", "Color Balance",
    "Booklet & Poster", "Finisher Tray", "Schärfe", "Séparateur de travaux",
    "Watermark", "Edge Enhancement", "印刷品質",
)

VENDOR_OPTION_NAMES = (
    "Off", "On", "Auto", "Niedrig", "Élevée", "Standard", "Fein", "Brouillon",
    "高画質", "Left Top", "Right Top", "Both", "Größte", "Spécial",
)

BIN_NAMES = (
    "Tray {n}", "Fach {n}", "Bac d'alimentation {n}", "トレイ {n}",
    "Multipurpose Tray {n}", "Kassette {n} (groß)",
)


def value(kind, text):
    return f'<psf:Value xsi:type="xsd:{kind}">{escape(str(text))}</psf:Value>'


def lines_to_chunk(depth, lines):
    return "".join(f"{INDENT * (depth + d)}{text}\n" for d, text in lines)


def valued(tag, name, kind, text):
    """Lines of a psf:Property or psf:ScoredProperty holding one value."""
    return [
        (0, f'<psf:{tag} name="{name}">'),
        (1, value(kind, text)),
        (0, f"</psf:{tag}>"),
    ]


def shifted(lines, by):
    return [(d + by, text) for d, text in lines]


def option(depth, name, display, scored=(), constrained=None):
    """An option chunk: scored properties (name, kind, value) then its display name."""
    attrs = f' name="{name}"' if name else ""
    if constrained:
        attrs += f' constrained="{constrained}"'
    lines = [(0, f"<psf:Option{attrs}>")]
    for prop_name, kind, text in scored:
        lines += shifted(valued("ScoredProperty", prop_name, kind, text), 1)
    if display is not None:
        lines += shifted(valued("Property", "psk:DisplayName", "string", display), 1)
    lines.append((0, "</psf:Option>"))
    return lines_to_chunk(depth, lines)


class Feature:
    def __init__(self, name, display, selection="psk:PickOne"):
        lines = [(0, f'<psf:Feature name="{name}">')]
        lines += shifted(valued("Property", "psf:SelectionType", "QName", selection), 1)
        lines += shifted(valued("Property", "psk:DisplayName", "string", display), 1)
        self.head = lines_to_chunk(1, lines)
        self.options = []
        # Options that follow all of `options`, whatever is added to it later.
        self.later_options = []
        self.tail = lines_to_chunk(1, [(0, "</psf:Feature>")])

    def render(self):
        return self.head + "".join(self.options) + "".join(self.later_options) + self.tail

    def size(self):
        return len(self.render().encode("utf-8"))


def parameter_def(name, kind, default, low, high, unit, mandatory, display):
    """A ParameterDef chunk. For strings, low and high bound the length."""
    bound = ("MinLength", "MaxLength") if kind == "string" else ("MinValue", "MaxValue")
    lines = [(0, f'<psf:ParameterDef name="{name}">')]
    props = [
        ("psf:DataType", "QName", f"xsd:{kind}"),
        ("psf:DefaultValue", kind, default),
        (f"psf:{bound[0]}", "integer", low),
        (f"psf:{bound[1]}", "integer", high),
        ("psf:Multiple", "integer", 1),
        ("psf:Mandatory", "QName", mandatory),
        ("psf:UnitType", "string", unit),
        ("psk:DisplayName", "string", display),
    ]
    for prop_name, prop_kind, text in props:
        lines += shifted(valued("Property", prop_name, prop_kind, text), 1)
    lines.append((0, "</psf:ParameterDef>"))
    return lines_to_chunk(1, lines)


def media_option(name, width, height, display):
    return option(2, name, display, (
        ("psk:MediaSizeWidth", "integer", width),
        ("psk:MediaSizeHeight", "integer", height),
    ))


def custom_media_option():
    lines = [(0, '<psf:Option name="psk:CustomMediaSize">')]
    for axis in ("Width", "Height"):
        lines += [
            (1, f'<psf:ScoredProperty name="psk:MediaSize{axis}">'),
            (2, f'<psf:ParameterRef name="psk:PageMediaSizeMediaSize{axis}" />'),
            (1, "</psf:ScoredProperty>"),
        ]
    lines += shifted(valued("Property", "psk:DisplayName", "string", "Benutzerdefiniert"), 1)
    lines.append((0, "</psf:Option>"))
    return lines_to_chunk(2, lines)


def resolution_option(dpi_x, dpi_y, named):
    name = f"ns0000:Resolution{dpi_x}x{dpi_y}" if named else None
    return option(2, name, f"{dpi_x} x {dpi_y} dpi", (
        ("psk:ResolutionX", "integer", dpi_x),
        ("psk:ResolutionY", "integer", dpi_y),
    ))


def bin_option(rng, number):
    display = rng.choice(BIN_NAMES).format(n=number)
    return option(2, f"ns0000:Tray{number}", display, (
        ("psk:BinType", "QName", rng.choice(("psk:SheetFeed", "psk:Cassette"))),
    ), constrained="psk:DeviceSettings" if rng.random() < 0.2 else None)


def imageable_size_property():
    area = [("OriginWidth", 4233), ("OriginHeight", 4233),
            ("ExtentWidth", 201534), ("ExtentHeight", 288534)]
    lines = [(0, '<psf:Property name="psk:PageImageableSize">')]
    lines += shifted(valued("Property", "psk:ImageableSizeWidth", "integer", 210000), 1)
    lines += shifted(valued("Property", "psk:ImageableSizeHeight", "integer", 297000), 1)
    lines.append((1, '<psf:Property name="psk:ImageableArea">'))
    for name, number in area:
        lines += shifted(valued("Property", f"psk:{name}", "integer", number), 2)
    lines += [(1, "</psf:Property>"), (0, "</psf:Property>")]
    return lines_to_chunk(1, lines)


def driver_info_property(rng, index):
    lines = [(0, f'<psf:Property name="ns0000:DriverInfo{index:04d}">')]
    lines += shifted(valued("Property", "ns0000:Version", "string",
                            f"{rng.randint(1, 9)}.{rng.randint(0, 99)}.{rng.randint(0, 9999)}"), 1)
    lines += shifted(valued("Property", "ns0000:Build", "integer", rng.randint(1000, 99999)), 1)
    lines += shifted(valued("Property", "ns0000:Description", "string",
                            rng.choice(VENDOR_FEATURE_NAMES) + " – Modul"), 1)
    lines.append((0, "</psf:Property>"))
    return lines_to_chunk(1, lines)


def vendor_feature(rng, index):
    display = f"{rng.choice(VENDOR_FEATURE_NAMES)} {index}"
    selection = "psk:PickMany" if rng.random() < 0.1 else "psk:PickOne"
    feature = Feature(f"ns0000:Feature{index:04d}", display, selection)
    for number in range(rng.randint(2, 8)):
        scored = ()
        if rng.random() < 0.5:
            scored = (("ns0000:Level", "integer", rng.randint(0, 255)),)
        constrained = None
        if rng.random() < 0.15:
            constrained = rng.choice(("psk:DeviceSettings", "psk:PrintTicketSettings"))
        feature.options.append(option(
            2, f"ns0000:Option{number:02d}", rng.choice(VENDOR_OPTION_NAMES), scored, constrained))
    return feature


def vendor_media(rng, index):
    width = rng.randrange(50, 330) * 1000
    height = rng.randrange(80, 480) * 1000
    display = rng.choice(VENDOR_MEDIA_NAMES).format(w=width // 1000, h=height // 1000)
    return media_option(f"ns0000:MediaSize{index:04d}", width, height, display)


def vendor_parameter(rng, index):
    if rng.random() < 0.5:
        return parameter_def(f"ns0000:Parameter{index:04d}", "integer", 0, 0,
                             rng.randint(10, 65535), "units", "psk:Optional", f"Wert {index}")
    return parameter_def(f"ns0000:Parameter{index:04d}", "string", "", 0,
                         rng.randint(8, 255), "characters", "psk:Optional", f"Code d'accès {index}")


class Document:
    """The sections of the document in document order, sized as they grow."""

    def __init__(self, rng):
        self.rng = rng
        self.params = [
            parameter_def("psk:JobCopiesAllDocuments", "integer", 1, 1, 999, "copies",
                          "psk:Unconditional", "Copies"),
        ]
        self.media = Feature("psk:PageMediaSize", "Paper Size")
        self.media.options += [media_option(*m) for m in STANDARD_MEDIA[:2]]
        self.standard = [self.media] + self.standard_features()
        self.vendor = []
        self.root_props = [imageable_size_property()]
        self.counts = {"media": 2, "vendor_media": 0, "vendor": 0, "param": 0, "info": 0}

    def standard_features(self):
        rng = self.rng
        resolution = Feature("psk:PageResolution", "Résolution")
        resolution.options += [resolution_option(600, 600, True), resolution_option(1200, 1200, False)]
        bins = Feature("psk:JobInputBin", "Paper Source")
        bins.options.append(option(2, "psk:AutoSelect", "Automatisch"))
        bins.options.append(bin_option(rng, 1))
        orientation = Feature("psk:PageOrientation", "Orientation")
        for keyword, display in (("psk:Portrait", "Portrait"), ("psk:Landscape", "Querformat")):
            orientation.options.append(option(2, keyword, display))
        color = Feature("psk:PageOutputColor", "Couleur de sortie")
        for keyword, display, bits in (("psk:Color", "Color", 24), ("psk:Grayscale", "Graustufen", 8)):
            color.options.append(option(2, keyword, display, (
                ("psk:DeviceBitsPerPixel", "integer", bits),
                ("psk:DriverBitsPerPixel", "integer", bits),
            )))
        duplex = Feature("psk:JobDuplexAllDocumentsContiguously", "Two-Sided Printing")
        duplex.options.append(option(2, "psk:OneSided", "Einseitig"))
        for keyword, display in (("psk:TwoSidedShortEdge", "Recto verso (bord court)"),
                                 ("psk:TwoSidedLongEdge", "Beidseitig (lange Kante)")):
            duplex.options.append(option(2, keyword, display, (
                ("psk:DuplexMode", "QName", "psk:Automatic"),
            ), constrained="psk:DeviceSettings"))
        self.bins = bins
        return [resolution, bins, orientation, color, duplex]

    def render(self):
        pieces = ['<?xml version="1.0" encoding="UTF-8"?>\n', ROOT_OPEN, "\n",
                 f"{INDENT}<!-- Vendor_Model device capabilities, driver 1.0 -->\n"]
        pieces += self.params
        pieces += [f.render() for f in self.standard]
        if self.vendor:
            pieces.append(f"{INDENT}<!-- Vendor_Model features -->\n")
            pieces += [f.render() for f in self.vendor]
        pieces += self.root_props
        pieces.append("</psf:PrintCapabilities>\n")
        return "".join(pieces)

    def custom_size_step(self):
        """The custom media size comes with the parameters that it refers to."""
        return [
            (self.params, parameter_def(
                "psk:PageMediaSizeMediaSizeWidth", "integer", 215900, 76200, 330200,
                "microns", "psk:Conditional", "Largeur du papier")),
            (self.params, parameter_def(
                "psk:PageMediaSizeMediaSizeHeight", "integer", 279400, 127000, 1219200,
                "microns", "psk:Conditional", "Papierhöhe")),
            (self.media.later_options, custom_media_option()),
        ]

    def media_step(self):
        rng = self.rng
        if self.counts["media"] < len(STANDARD_MEDIA):
            media = STANDARD_MEDIA[self.counts["media"]]
            self.counts["media"] += 1
            return [(self.media.options, media_option(*media))]
        self.counts["vendor_media"] += 1
        # Vendor sizes follow the standard and custom ones.
        return [(self.media.later_options, vendor_media(rng, self.counts["vendor_media"]))]

    def vendor_step(self):
        self.counts["vendor"] += 1
        return [(self.vendor, vendor_feature(self.rng, self.counts["vendor"]))]

    def grow_steps(self):
        """Endless steps; each is a list of (list to extend, chunk)."""
        rng = self.rng
        round_number = 0
        while True:
            round_number += 1
            if round_number == 2:
                yield self.custom_size_step()
            yield self.media_step()
            yield self.vendor_step()
            yield self.vendor_step()
            if rng.random() < 0.3:
                yield [(self.bins.options, bin_option(rng, len(self.bins.options)))]
            if rng.random() < 0.2:
                self.counts["param"] += 1
                yield [(self.params, vendor_parameter(rng, self.counts["param"]))]
            if rng.random() < 0.1:
                self.counts["info"] += 1
                yield [(self.root_props, driver_info_property(rng, self.counts["info"]))]


def chunk_size(chunk):
    if isinstance(chunk, Feature):
        return chunk.size()
    return len(chunk.encode("utf-8"))


def build(target):
    """A document whose size is the closest this sequence of steps gets to target."""
    document = Document(random.Random(SEED))
    size = len(document.render().encode("utf-8"))
    misses = 0
    for step in document.grow_steps():
        grown = sum(chunk_size(chunk) for _, chunk in step)
        if size + grown // 2 > target:
            # A later, smaller step may still fit.
            misses += 1
            if misses == 50:
                break
            continue
        for target_list, chunk in step:
            target_list.append(chunk)
        size += grown
    return document.render()


def main(argv):
    known = dict(TARGETS)
    wanted = argv[2:] or list(known)
    unknown = [name for name in wanted if name not in known]
    if len(argv) < 2 or unknown:
        sys.stderr.write(f"usage: {argv[0]} OUT_DIR [NAME ...] with names of {', '.join(known)}\n")
        return 2
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for name, target in TARGETS:
        if name not in wanted:
            continue
        data = build(target).encode("utf-8")
        if abs(len(data) - target) > target // 10:
            sys.stderr.write(f"{name}: {len(data)} bytes, too far from {target}\n")
            return 1
        path = os.path.join(out_dir, name)
        with open(path + ".tmp", "wb") as out:
            out.write(data)
        os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
