"""Variants of the project's own documents for the differential: the same
content written otherwise (comments and processing instructions between
and inside values, CDATA, references, white space around values, other
encodings, with or without a declaration, CR LF line ends, other quotes
and spacing of attributes, end tags for empty elements, other prefixes),
so that a way of writing a document that Wine's
msxml6 reads otherwise than MSXML 6 shows up even when no document of ours
is written that way. A variant need not mean what its source means: both
tools read the same bytes, and only their answers are compared.
"""
import re
import xml.parsers.expat as expat

# Text between a start or end tag and an end tag that holds more than white
# space: the value of a leaf element.
VALUE = re.compile(r"(?<=>)([^<>]*[^<>\s][^<>]*)(?=</)")
# White space between two pieces of markup.
BETWEEN = re.compile(r">(\s+)<")
ATTRIBUTE = re.compile(r"""(\s[\w:.-]+\s*=\s*)"([^"'<]*)\"""")
DECLARATION = re.compile(r"\A<\?xml[^>]*\?>")
ENCODING = re.compile(r"""\sencoding\s*=\s*("[^"]*"|'[^']*')""")


def _values(function):
    return lambda text: VALUE.sub(lambda m: function(m.group(1)), text)


def _split(value):
    """The value cut after its first character that is not white space, so
    that both halves keep something of it."""
    at = len(value) - len(value.lstrip()) + 1
    if value[at - 1] == "&":  # not inside a reference
        at = value.index(";", at) + 1
    return value[:at], value[at:]


def _inside(markup):
    def function(value):
        head, tail = _split(value)
        return head + markup + tail + markup
    return function


def _cdata(value):
    return value if "&" in value or "]]>" in value else f"<![CDATA[{value}]]>"


def _cdata_tail(value):
    head, tail = _split(value)
    return value if "&" in tail or "]]>" in tail or not tail else head + f"<![CDATA[{tail}]]>"


def _reference_first(value):
    head, tail = _split(value)
    if head.endswith(";"):
        return value  # it starts with a reference already
    return head[:-1] + f"&#{ord(head[-1])};" + tail


def _attribute_references(text):
    def function(match):
        value = match.group(2)
        if not value or value[0] == "&":
            return match.group(0)
        return f'{match.group(1)}"&#x{ord(value[0]):x};{value[1:]}"'
    # Not in the XML declaration, which takes no references.
    match = DECLARATION.match(text)
    at = match.end() if match else 0
    return text[:at] + ATTRIBUTE.sub(function, text[at:])


def _declared(text, encoding):
    """The text with its XML declaration naming the encoding."""
    match = DECLARATION.match(text)
    if match is None:
        return f'<?xml version="1.0" encoding="{encoding}"?>\n' + text
    declaration = match.group(0)
    if ENCODING.search(declaration):
        declaration = ENCODING.sub(f' encoding="{encoding}"', declaration)
    else:
        declaration = declaration[:-2].rstrip() + f' encoding="{encoding}"?>'
    return declaration + text[match.end():]


def _without_declaration(text):
    match = DECLARATION.match(text)
    return text[match.end():].lstrip() if match else text


def _standalone(text):
    match = DECLARATION.match(text)
    if match is None or "standalone" in match.group(0):
        return text
    return match.group(0)[:-2].rstrip() + ' standalone="yes"?>' + text[match.end():]


def _spaced(value):
    return value if value != value.strip() else f"\n        {value}\n      "


def _entities(value):
    head, tail = _split(value)
    return head + "&lt;&amp;&gt;&apos;&quot;" + tail


EMPTY = re.compile(r"<([\w:.-]+)([^<>]*?)\s*/>")
FRAMEWORK = re.compile(r"""\sxmlns:psf\s*=\s*("[^"]*"|'[^']*')""")


def _default_namespace(text):
    """The framework's elements in the default namespace; the prefix psf
    stays bound for the names in values."""
    declaration = FRAMEWORK.search(text)
    if declaration is None or re.search(r"\sxmlns\s*=", text):
        return text
    text = re.sub(r"<(/?)psf:", r"<\1", text)
    return text.replace(declaration.group(0),
                        declaration.group(0) + " xmlns=" + declaration.group(1), 1)


def _attribute_spacing(text):
    match = DECLARATION.match(text)
    at = match.end() if match else 0
    return text[:at] + ATTRIBUTE.sub(lambda m: f'{m.group(1).rstrip("= ")}\n   =  "{m.group(2)}"', text[at:])


def _single_quotes(text):
    return ATTRIBUTE.sub(lambda m: f"{m.group(1)}'{m.group(2)}'", text)


# name: a function from the document's text to the variant's bytes.
VARIANTS = {
    "comment-between": lambda t: BETWEEN.sub(r"><!-- between -->\1<", t).encode("utf-8"),
    "pi-between": lambda t: BETWEEN.sub(r"><?qo-variant between?>\1<", t).encode("utf-8"),
    "comment-before-value": lambda t: _values(lambda v: "<!-- before -->" + v)(t).encode("utf-8"),
    "comment-inside-value": lambda t: _values(_inside("<!-- inside -->"))(t).encode("utf-8"),
    "pi-before-value": lambda t: _values(lambda v: "<?qo-variant before?>" + v)(t).encode("utf-8"),
    "pi-inside-value": lambda t: _values(_inside("<?qo-variant inside?>"))(t).encode("utf-8"),
    "cdata": lambda t: _values(_cdata)(t).encode("utf-8"),
    "cdata-tail": lambda t: _values(_cdata_tail)(t).encode("utf-8"),
    "character-references": lambda t: _attribute_references(_values(_reference_first)(t)).encode("utf-8"),
    "utf-16le": lambda t: b"\xff\xfe" + _declared(t, "UTF-16").encode("utf-16-le"),
    "utf-16be": lambda t: b"\xfe\xff" + _declared(t, "UTF-16").encode("utf-16-be"),
    "iso-8859-1": lambda t: _declared(t, "ISO-8859-1").encode("iso-8859-1", "xmlcharrefreplace"),
    "utf-8-bom": lambda t: b"\xef\xbb\xbf" + t.encode("utf-8"),
    "utf-16le-undeclared": lambda t: b"\xff\xfe" + _without_declaration(t).encode("utf-16-le"),
    "windows-1252": lambda t: _declared(t, "windows-1252").encode("cp1252", "xmlcharrefreplace"),
    "no-declaration": lambda t: _without_declaration(t).encode("utf-8"),
    "standalone": lambda t: _standalone(t).encode("utf-8"),
    "spaced-values": lambda t: _values(_spaced)(t).encode("utf-8"),
    "entity-references": lambda t: _values(_entities)(t).encode("utf-8"),
    "end-tags": lambda t: EMPTY.sub(r"<\1\2></\1>", t).encode("utf-8"),
    "default-namespace": lambda t: _default_namespace(t).encode("utf-8"),
    "prefix-renamed": lambda t: re.sub(r"\b(xmlns:)?psf\b(?=[:=\s])", r"\1f", t).encode("utf-8"),
    "attribute-spacing": lambda t: _attribute_spacing(t).encode("utf-8"),
    "crlf": lambda t: t.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8"),
    "single-quotes": lambda t: _single_quotes(t).encode("utf-8"),
}


def well_formed(data):
    try:
        expat.ParserCreate().Parse(data, True)
    except expat.ExpatError:
        return False
    return True


def variants_of(data):
    """(name, bytes) of each variant of a document that differs from it and,
    when the document is well-formed, stays so; none of a document that is
    not UTF-8."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return
    if text.startswith("\ufeff"):
        text = text[1:]
    keep_well_formed = well_formed(data)
    for name, make in VARIANTS.items():
        variant = make(text)
        if variant == data or (keep_well_formed and not well_formed(variant)):
            continue
        yield name, variant
