#!/usr/bin/env python3
"""Checks what of the differential no difference would show wrong: that
each class of known-differences.txt takes in the documents it names and no
others (a class too wide hides faults of ours, one too narrow fails the
run), and that every kind of variant is still written from our documents
(a kind that no longer matches anything would shrink the run unseen).
"""
import pathlib
import unittest

import differential
import variants

REPO = pathlib.Path(__file__).resolve().parents[2]

UTF16_DECLARATION = '<?xml version="1.0" encoding="UTF-16"?>'


def utf16le(text):
    return b"\xff\xfe" + (UTF16_DECLARATION + text).encode("utf-16-le")


def utf16be(text):
    return b"\xfe\xff" + (UTF16_DECLARATION + text).encode("utf-16-be")


# (document, the classes it belongs to); what Wine's msxml6 was seen to do
# with each is in known-differences.txt.
CASES = [
    (b"<v>\n   &#112;sk</v>", {"space-beside-reference"}),
    (b"<v>&#112;   </v>", {"space-beside-reference"}),
    (b"<v>  &amp;x</v>", {"space-beside-reference"}),
    (b"<v>\t&#x70;</v>", {"space-beside-reference"}),
    (b"<v>&lt;\t</v>", {"space-beside-reference"}),  # Wine keeps it; the class is wider
    (b"<v>x  &#112;</v>", set()),
    (b"<v>&#112;  &#113;</v>", set()),
    (b"<v>&#112;   sk</v>", set()),
    (b'<v a="  &#112;"/>', set()),
    (b"<v><![CDATA[  &#112;]]></v>", set()),
    (b"<v><![CDATA[  &]]></v>", set()),
    (b"<v>  <!-- c -->&#112;</v>", set()),
    (b"<v>  <![CDATA[x]]>&#112;</v>", set()),
    (utf16le("<v>\n   &#112;sk</v>"), {"space-beside-reference"}),
    (utf16be("<v>&#112;   </v>"), {"space-beside-reference"}),
    # U+2600 starts with the byte of '&', and expat hands it over in a call of
    # its own after the line end.
    (utf16be("<v>\n\u2600</v>"), {"space-before-non-ascii"}),
    ("<v>\n   Épreuve</v>".encode(), {"space-before-non-ascii"}),
    ("<v>\r\n  はがき</v>".encode(), {"space-before-non-ascii"}),
    ("<v>é  </v>".encode(), set()),
    ("<v>  xé</v>".encode(), set()),
    ("<v><![CDATA[  é]]></v>".encode(), set()),
    ("<v>&#112;  é</v>".encode(), set()),
    (utf16le("<v>  é</v>"), {"space-before-non-ascii"}),
    (b'<?xml version="1.0" encoding="ISO-8859-1"?><v>  \xe9</v>', {"space-before-non-ascii"}),
    ("<v>  é&#112;  </v>".encode(), {"space-before-non-ascii", "space-beside-reference"}),
    (b"<v>\n   psk</v>", set()),
    (b"<v>\n   &#112;sk", {"not-well-formed"}),
]


class Classes(unittest.TestCase):
    def test_each_document_is_in_the_classes_it_belongs_to(self):
        for document, expected in CASES:
            with self.subTest(document=document):
                found = {name for name, belongs in differential.CLASSES.items() if belongs(document)}
                self.assertEqual(found, expected)


class Variants(unittest.TestCase):
    def test_every_kind_is_written_from_our_documents(self):
        written = set()
        for root in (REPO / "tests" / "data", REPO / "examples"):
            for path in root.rglob("*.xml"):
                written.update(kind for kind, _ in variants.variants_of(path.read_bytes()))
        self.assertEqual(set(variants.VARIANTS) - written, set())

    def test_the_bundled_ticket_has_every_variant_and_each_in_no_class(self):
        # Every variant of it differs from Wine only by a fault, so none
        # may fall into a class that would excuse it.
        source = (REPO / "examples" / "print-ticket.xml").read_bytes()
        kinds = dict(variants.variants_of(source))
        self.assertEqual(set(variants.VARIANTS) - set(kinds), set())
        for kind, data in kinds.items():
            with self.subTest(kind=kind):
                self.assertEqual(differential.classes_of_bytes(data), set())


if __name__ == "__main__":
    unittest.main()
