// Why a document does not load: the reason, place and code of each fault,
// the same whether the stream's Read hands over the whole document or 1, 2,
// 3 or 4 bytes at a time.
#include "dom_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace dom_test {
namespace {

// One row of the table that the Reasons tests run over. The document is loaded once whole and its
// answer compared with the row; loads in small pieces, and through loadXML where asText is set,
// are then compared with that first answer.
struct Fault {
  // Becomes the last part of the test's name, so it must be unique in the table and hold just
  // letters, digits and underscores, which is what GoogleTest accepts there.
  const char* name;
  // A std::string and not a char pointer, because UTF-16, UCS-4 and NUL rows hold zero bytes. A
  // literal with a zero byte in it must be given its length, or it ends at the first one.
  std::string bytes;
  // Compared as the full text, so a change of one word in a message has to be made here too.
  const char* reason;
  LONG line;
  // Counted in characters from 1, not in bytes. In InvalidUtf8AfterCharactersOnItsLine sixteen
  // letters and one two-byte character come before the bad byte, so it stands in column 18
  // although it is the 19th byte of its line.
  LONG column;
  std::uint32_t code = 0;  // checked when given
  // Rows that set this are plain ASCII, because LoadText takes ASCII; a row with a byte order mark
  // or bytes in another encoding has to leave it false.
  bool asText = false;     // loadXML of the same characters answers the same
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show the raw bytes of the struct instead of the row's name.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

// Each character becomes its own byte and then a zero byte: "<r" gives 3C 00 72 00. That is right
// for ASCII alone, since a multi-byte UTF-8 character would turn into several wrong code units. No
// byte order mark is written; rows that need one put kBomUtf16Le in front.
std::string Utf16Le(std::string_view ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// The zero byte comes first here: "<r" gives 00 3C 00 72. Rows put "\xFE\xFF" in front where they
// want the mark.
std::string Utf16Be(std::string_view ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes += '\0';
    bytes += c;
  }
  return bytes;
}

// The ASCII characters that the tests write, in EBCDIC (code page 037).
std::string Ebcdic(std::string_view ascii) {
  // The two strings run in parallel: the character at an index here is written as the byte at the
  // same index in kTo. A new character must be added at the same place in both.
  constexpr std::string_view kFrom = "abcdefghijklmnopqrstuvwxyz0123456789 <>/?='\n";
  constexpr std::string_view kTo =
      "\x81\x82\x83\x84\x85\x86\x87\x88\x89\x91\x92\x93\x94\x95\x96\x97\x98\x99\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9"
      "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\x40\x4C\x6E\x61\x6F\x7E\x7D\x25";
  std::string bytes;
  // A character that is missing from kFrom makes find return npos, which is no valid index into
  // kTo. Callers must therefore keep to the listed characters, which include no capital letters.
  for (char c : ascii) bytes += kTo[kFrom.find(c)];
  return bytes;
}

// Numbers from 0, so Attributes(257) ends with a256, the 257th attribute and the first beyond a
// limit of 256. The names all differ, so no duplicate is reported before the limit. With valueSize
// 0 the values are empty: " a0='' a1=''".
std::string Attributes(int count, std::size_t valueSize = 0) {
  std::string attributes;
  for (int i = 0; i < count; ++i) attributes += " a" + std::to_string(i) + "='" + std::string(valueSize, 'v') + "'";
  return attributes;
}

// Each declaration binds a new prefix to the same name 'u', which XML allows. `first` lets nested
// elements go on with fresh numbers: Declarations(50, 64) writes p64 to p113, so they add to the
// ones in scope instead of redeclaring them.
std::string Declarations(int count, int first = 0) {
  std::string declarations;
  for (int i = first; i < first + count; ++i) declarations += " xmlns:p" + std::to_string(i) + "='u'";
  return declarations;
}

// The 1-based column where `what` begins, in its line of `text`.
LONG ColumnOf(const std::string& text, std::string_view what) {
  // The first occurrence counts, and `what` must occur in the text. Rows search for "a256=" with
  // its '=' or for a full prefix such as "xmlns:p128", so that a shorter number cannot match.
  std::size_t at = text.find(what);
  std::size_t lineEnd = text.rfind('\n', at);
  // Subtracting the offset of the line end gives a column that already counts from 1. In "<r>\n<e
  // a0=''" the line end is at 3 and "a0" at 7, so the column is 4. On the first line there is no
  // line end to subtract, hence the + 1.
  return static_cast<LONG>(lineEnd == std::string::npos ? at + 1 : at - lineEnd);
}

const std::string kManyAttributes = "<r>\n<e" + Attributes(257) + "/></r>";
// Values of 300 bytes make the tag about 79,000 bytes long, and a256 begins more than 78,000 bytes
// into it. The count must therefore carry over from one chunk of 64 KiB to the next.
const std::string kManyLongAttributes = "<r>\n<e" + Attributes(257, 300) + "/></r>";
// The default declaration counts with the 64 prefixed ones, so p63, the last, is the 65th and the
// one the row expects to be named as too many.
const std::string kManyDeclarations = "<r xmlns='d'" + Declarations(64) + "/>";
// No element here passes its own limit of 64. The sum in scope does: 64 on 'r' and 50 on 'a' make
// 114, and the 15 on 'b' take it to 129, so p128 is the first beyond 128.
const std::string kManyInScope =
    "<r" + Declarations(64) + ">\n<a" + Declarations(50, 64) + ">\n<b" + Declarations(15, 114) + "/></a></r>";
const char kTooManyAttributes[] = "the element 'e' has more than 256 attributes";

// The end tags follow so that depth is the sole fault. For Nested(257) the 257th start tag fills
// columns 769 to 771 of the one line, and the row expects 771.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

// Codes that several rows share. They reach further than their names: the table expects kNotUtf8
// for malformed UTF-16 as well, and kEnded also for an empty document, for an end tag without a
// start tag and for content after the root element.
constexpr std::uint32_t kLimit = 0xC00CE001u;
constexpr std::uint32_t kNoRoot = 0xC00CE004u;
constexpr std::uint32_t kEnded = 0xC00CE005u;
constexpr std::uint32_t kNotUtf8 = 0xC00CE009u;
constexpr std::uint32_t kUnsupported = 0xC00CE020u;
constexpr std::uint32_t kBadEncoding = 0xC00CE051u;
constexpr std::uint32_t kDoctype = 0xC00CE06Fu;
// Neither mark holds a zero byte, so these two need no explicit length, unlike the surrogates
// below.
const std::string kBomUtf16Le = "\xFF\xFE";
const std::string kBomUtf8 = "\xEF\xBB\xBF";
// Surrogates in UTF-16LE.
const std::string kHigh("\x00\xD8", 2);
// The length keeps the leading zero byte, the low half of the code unit in little-endian order.
// Built from the literal alone, the string would be empty and the rows would hold no surrogate.
const std::string kLow("\x00\xDC", 2);
const char kMismatchAB[] = "the end tag 'b' does not match the start tag 'a' on line 2";
const char kLateComment[] = "<!-->w>\nline two\nline three\nline four with more text in it";
// 38 spaces and the 7 characters of "<!-->w>" make exactly 45, so the document ends where the
// first 45 characters do, and the expected column is 46.
const std::string kCommentAt45 = std::string(38, ' ') + "<!-->w>";
const char kCommentNotClosed[] = "a comment is not closed with '-->'";
const char kNoEntityName[] = "'&' is not followed by an entity name: write &amp; for a '&' in text";
// A declaration longer than the first chunk, naming `encoding`: its name
// is read, and decides, as in a short one.
const std::string kPadding(70000, ' ');
// With 70,000 spaces before it, the encoding's name begins beyond the first 65,536 bytes, so it
// cannot be found in the first chunk. The spaces are legal there, and the rows expect the same
// reasons as for a short declaration.
std::string LongDeclaration(std::string_view encoding) {
  return "<?xml version='1.0'" + kPadding + " encoding='" + std::string(encoding) + "'?>";
}
// Rows add this to the column of the same fault in a short declaration: the unknown encoding is
// placed at 48 there and at 70,048 here. It reads kPadding while statics are being initialised, so
// it must stay below it.
const LONG kAfterPadding = static_cast<LONG>(kPadding.size());
// UTF-7 may write '=' as "+AD0-", which no byte of the document shows.
std::string Utf7Attributes(int count) {
  // Decoded, this is the same text as Attributes(count), so the rows may take their column from
  // kManyAttributes. A count made on the raw bytes would meet no '=' in these attributes.
  std::string attributes;
  for (int i = 0; i < count; ++i) attributes += " a" + std::to_string(i) + "+AD0-''";
  return attributes;
}

// Places follow the kind of fault. A limit on attributes or declarations points at the first one
// too many, a bad byte at itself, and many others at where parsing stopped: after "&foo;" on its
// own line the column is 6. Offsets in messages count bytes from 0 with the mark included: a mark
// of two bytes and "<r>" in UTF-16 put the surrogate at offset 8, column 4. In
// CdataEndAcrossChunks, 3 + 65,532 bytes make the first ']' the last byte of a 64 KiB chunk.
const Fault kFaults[] = {
    // What the document as a whole lacks.
    {"Empty", "", "the document is empty", 1, 1, kEnded, true},
    {"OnlyAByteOrderMark", kBomUtf8, "the document is empty", 1, 1, kEnded},
    {"OnlyWhiteSpace", "  \n\t ", "the document holds only white space", 2, 3, kEnded, true},
    {"OnlyAComment", "<!--c-->", "the document has no root element", 1, 9, kEnded, true},
    {"OnlyTheDeclaration", "<?xml version='1.0'?>", "the document has no root element", 1, 22, kEnded, true},
    // Where a document ends early.
    {"ShorterThanFourBytes", "<r", "the document ends inside the start tag 'r'", 1, 3, kEnded, true},
    {"EndsInAStartTag", "<r>\n<a b='1", "the document ends inside the start tag 'a'", 2, 8, kEnded, true},
    {"EndsInAName", "<r>\n<psf:Fe", "the document ends inside the start tag 'psf:Fe'", 2, 8, kEnded},
    {"EndsInAnEndTag", "<r>\n<a></a", "the document ends inside the end tag 'a'", 2, 7, kEnded},
    {"EndsInContent", "<psf:r xmlns:psf='u'>\n  <psf:Feature>\n  text",
     "the document ends inside the element 'psf:Feature' opened on line 2", 3, 7, kEnded, true},
    {"RootNotClosed", "<r>\n<a></a>", "the document ends inside the element 'r' opened on line 1", 2, 8, kEnded, true},
    {"EndsInAComment", "<r><!-- x</r>", "the document ends inside a comment", 1, 14, kEnded, true},
    {"EndsInACommentAfterTheRoot", "<r/><!-- x", "the document ends inside a comment", 1, 11, kEnded},
    {"EndsInACdataSection", "<r><![CDATA[x</r>", "the document ends inside a CDATA section", 1, 18, kEnded, true},
    {"EndsInAnInstruction", "<r><?pi x", "the document ends inside a processing instruction", 1, 10, kEnded},
    {"EndsInAReference", "<r>&amp", "the document ends inside the element 'r' opened on line 1", 1, 8, kEnded},
    {"EndsInUtf16", kBomUtf16Le + Utf16Le("<r>\n<a>"), "the document ends inside the element 'a' opened on line 2",
     2, 4, kEnded},
    // Shorter than the four bytes that tell an encoding, and a UTF-16 copy.
    {"TwoBytesOfText", "ab", "text is not allowed before the root element", 1, 1, kNoRoot, true},
    {"TwoCharactersOfTextInUtf16", kBomUtf16Le + Utf16Le("ab"), "text is not allowed before the root element", 1, 1, kNoRoot},
    {"ThreeByteElement", "<a>", "the document ends inside the element 'a' opened on line 1", 1, 4, kEnded,
     true},
    {"ThreeCharacterElementInUtf16", kBomUtf16Le + Utf16Le("<a>"),
     "the document ends inside the element 'a' opened on line 1", 1, 4, kEnded},
    // An unclosed comment past the first 45 characters, which libxml2 once
    // decoded alone at the start of UTF-16.
    {"CommentNotClosedLate", kLateComment, kCommentNotClosed, 4, 31, 0, true},
    {"CommentNotClosedLateInUtf16", kBomUtf16Le + Utf16Le(kLateComment), kCommentNotClosed, 4, 31},
    {"CommentNotClosedAt45", kCommentAt45, kCommentNotClosed, 1, 46, 0, true},
    {"CommentNotClosedAt45InUtf16", kBomUtf16Le + Utf16Le(kCommentAt45), kCommentNotClosed, 1, 46},
    // Tags, and what may stand outside the root element.
    {"UnclosedStartTag", "<r>\n<a\n</r>",
     "a start tag is not closed with '>', or holds an attribute name that is not valid", 3, 1, 0, true},
    {"MismatchedEndTag", "<psf:PrintTicket xmlns:psf='u'>\n  <psf:Feature name='x'>\n</psf:PrintTicket>",
     "the end tag 'psf:PrintTicket' does not match the start tag 'psf:Feature' on line 2", 3, 19, 0xC00CE04Cu,
     true},
    {"MismatchedEndTagUnprefixed", "<r>\n  <a></b>\n</r>", kMismatchAB, 2, 10, 0, true},
    {"MismatchAfterAStartTagOnLines", "<r>\n<a\n b='1'\n>\n</b></r>", kMismatchAB, 5, 5, 0, true},
    // Long enough that its line ends are counted in blocks of sixteen bytes.
    {"MismatchAfterALongStartTagOnLines",
     "<r>\n<a b='1'\n   c='22222222222222222222'\n   d='3'\n e='4444444444444444444444'>\n</b></r>", kMismatchAB, 6, 5,
     0, true},
    {"MismatchAfterCrLf", "<r>\r\n<a>\r\n</b></r>", kMismatchAB, 3, 5, 0, true},
    {"MismatchInUtf16", kBomUtf16Le + Utf16Le("<r>\n<a></b></r>"), kMismatchAB, 2, 8},
    {"MismatchPastTheFirstChunk", "<r>" + std::string(70000, 'x') + "\n<a></b></r>", kMismatchAB, 2, 8},
    {"EndTagWithoutStart", "<r/></r>", "the end tag 'r' has no start tag", 1, 5, kEnded, true},
    {"EndTagNotClosed", "<r></r x>", "an end tag is not closed with '>'", 1, 8, 0, true},
    {"TwoRootElements", "<r/>\n<s/>", "a second root element 's' follows the root element 'r'", 2, 1, kEnded, true},
    {"TextBeforeTheRoot", "hello<r/>", "text is not allowed before the root element", 1, 1, 0xC00CE004u, true},
    {"TextAfterTheRoot", "<r/>\nhello", "text is not allowed after the root element 'r'", 2, 1, kEnded, true},
    {"CdataAfterTheRoot", "<r/><![CDATA[x]]>", "a CDATA section is not allowed after the root element 'r'", 1, 5,
     kEnded, true},
    {"BadElementName", "<1r/>", "'<' is not followed by a valid element name: write &lt; for a '<' in text", 1, 2, 0,
     true},
    {"LessThanInText", "<r>a < b</r>", "'<' is not followed by a valid element name: write &lt; for a '<' in text", 1,
     7, 0, true},
    // References and characters.
    {"UnknownEntity", "<r>\n&foo;</r>",
     "the entity '&foo;' is not defined: only &lt; &gt; &amp; &quot; and &apos; are", 2, 6, 0, true},
    {"UnknownEntityInAttribute", "<r a='&foo;'/>",
     "the entity '&foo;' is not defined: only &lt; &gt; &amp; &quot; and &apos; are", 1, 12, 0, true},
    {"BareAmpersand", "<r>a & b</r>", kNoEntityName, 1, 7, 0, true},
    {"LoneAmpersand", "<r>&</r>", kNoEntityName, 1, 5, 0, true},
    {"AmpersandInAttribute", "<r a='a & b'/>", kNoEntityName, 1, 10, 0, true},
    {"ReferenceWithoutSemicolon", "<r>&foo</r>", "an entity reference is not closed with ';'", 1, 8, 0, true},
    {"CharacterReferenceToNul", "<r>&#0;</r>", "a character reference names U+0000 (NUL), which XML does not allow", 1,
     8, 0, true},
    {"CharacterReferenceToASurrogate", "<r>&#xD800;</r>",
     "a character reference names U+D800 (a surrogate), which XML does not allow", 1, 12, 0, true},
    {"CharacterReferenceNotHexadecimal", "<r>&#xZZ;</r>",
     "a character reference '&#x...;' holds something other than hexadecimal digits", 1, 7, 0, true},
    {"ControlCharacter", "<r>a\x01" "b</r>", "the character U+0001 (a control character) is not allowed in XML", 1,
     5, 0, true},
    {"ControlCharacterInAttribute", "<r a='\x01'/>", "an attribute value holds a character that XML does not allow", 1,
     7, 0, true},
    {"NulByte", std::string("<r>a\0b</r>", 10), "the character U+0000 (NUL) is not allowed in XML", 1, 5},
    {"NulByteInAttribute", std::string("<r a='\0'/>", 10), "the character U+0000 (NUL) is not allowed in XML", 1, 7},
    {"CdataEndInText", "<r>x]]></r>", "the text holds ']]>', which may only end a CDATA section", 1, 5, 0, true},
    {"CdataEndInLongText", "<r>" + std::string(400, 'x') + "]]></r>",
     "the text holds ']]>', which may only end a CDATA section", 1, 404, 0, true},
    // libxml2 misses one that the end of its input splits.
    {"CdataEndAcrossChunks", "<r>" + std::string(65536 - 4, 'x') + "]]></r>",
     "the text holds ']]>', which may only end a CDATA section", 1, 65536},
    {"CdataEndAcrossChunksAfterBrackets", "<r>" + std::string(65530, 'x') + std::string(20, ']') + "></r>",
     "the text holds ']]>', which may only end a CDATA section", 1, 65552},
    {"CdataEndAcrossChunksInUtf16", kBomUtf16Le + Utf16Le("<r>" + std::string(32763, 'x') + "]]></r>"),
     "the text holds ']]>', which may only end a CDATA section", 1, 32767},
    {"CdataEndAcrossChunksInText", "<r>" + std::string(32764, 'x') + "]]></r>",
     "the text holds ']]>', which may only end a CDATA section", 1, 32768, 0, true},
    // Attributes and namespaces.
    {"UndeclaredElementPrefix", "<r>\n  <p:e/></r>", "the prefix 'p' of the element 'p:e' is not declared", 2, 7,
     0xC00CE0C9u, true},
    {"UndeclaredAttributePrefix", "<r>\n  <e p:a='1'/></r>", "the prefix 'p' of the attribute 'p:a' is not declared",
     2, 13, 0xC00CE0C9u, true},
    {"DuplicateAttribute", "<r>\n  <e a='1' a='2'/></r>", "the attribute 'a' appears twice in one start tag", 2, 17,
     0, true},
    {"DuplicatePrefixedAttribute", "<r xmlns:p='u' p:a='1' p:a='2'/>",
     "the attribute 'p:a' appears twice in one start tag", 1, 31, 0, true},
    {"DuplicateNamespacedAttribute", "<r xmlns:p='u' xmlns:q='u' p:a='1' q:a='2'/>",
     "the attribute 'a' in the namespace 'u' appears twice in one start tag", 1, 43, 0, true},
    {"AttributeWithoutQuotes", "<r a=1/>", "an attribute value is not in quotes", 1, 6, 0, true},
    {"AttributeWithoutValue", "<r a/>", "the attribute 'a' has no '=' and quoted value", 1, 5, 0, true},
    {"AttributeWithoutEquals", "<r a '1'/>", "the attribute 'a' has no '=' and quoted value", 1, 6, 0, true},
    {"LessThanInAttribute", "<r a='<'/>", "an attribute value holds '<': write &lt; instead", 1, 7, 0, true},
    {"AttributeNotClosed", "<r a='x/>", "an attribute value has no closing quote", 1, 10, 0, true},
    {"AttributesRunTogether", "<r a='1'b='2'/>", "an attribute must be followed by white space, '>' or '/>'", 1, 9, 0,
     true},
    {"PrefixBoundToNothing", "<r xmlns:p=''/>", "the prefix 'p' is bound to an empty namespace name", 1, 14, 0, true},
    {"XmlPrefixRebound", "<r xmlns:xml='u'/>",
     "the prefix 'xml' may only be bound to http://www.w3.org/XML/1998/namespace", 1, 17, 0, true},
    {"EmptyLocalName", "<r:/>", "the name beginning 'r:' is not a valid qualified name", 1, 4, 0, true},
    // The declaration and the encoding.
    {"UnknownEncoding", "<?xml version='1.0' encoding='no-such-encoding'?><r/>",
     "the encoding 'no-such-encoding' that the XML declaration names is not supported", 1, 48},
    {"Utf16DeclaredWithoutByteOrderMark", "<?xml version='1.0' encoding='UTF-16'?><r/>",
     "the XML declaration names UTF-16, but the document is not UTF-16", 1, 38},
    {"Utf8MarkDeclaresLatin1", kBomUtf8 + "<?xml version='1.0' encoding='ISO-8859-1'?><r/>",
     "the byte order mark says UTF-8, but the XML declaration names the encoding 'ISO-8859-1'", 1, 31, kBadEncoding},
    {"Utf16MarkDeclaresLatin1", kBomUtf16Le + Utf16Le("<?xml version='1.0' encoding='ISO-8859-1'?><r/>"),
     "the byte order mark says UTF-16LE, but the XML declaration names the encoding 'ISO-8859-1'", 1, 31,
     kBadEncoding},
    {"Utf16MarkDeclaresTheOtherByteOrder", kBomUtf16Le + Utf16Le("<?xml version='1.0' encoding='UTF-16BE'?><r/>"),
     "the byte order mark says UTF-16LE, but the XML declaration names the encoding 'UTF-16BE'", 1, 31,
     kBadEncoding},
    {"Utf8MarkDeclaresUtf16", kBomUtf8 + "<?xml version='1.0' encoding='UTF-16'?><r/>",
     "the byte order mark says UTF-8, but the XML declaration names the encoding 'UTF-16'", 1, 31, kBadEncoding},
    {"UnknownEncodingAfterALongDeclaration", LongDeclaration("no-such-encoding") + "<r/>",
     "the encoding 'no-such-encoding' that the XML declaration names is not supported", 1, 48 + kAfterPadding},
    {"Utf16DeclaredAfterALongDeclaration", LongDeclaration("UTF-16") + "<r/>",
     "the XML declaration names UTF-16, but the document is not UTF-16", 1, 38 + kAfterPadding},
    {"Utf16MarkDeclaresLatin1AfterALongDeclaration", kBomUtf16Le + Utf16Le(LongDeclaration("ISO-8859-1") + "<r/>"),
     "the byte order mark says UTF-16LE, but the XML declaration names the encoding 'ISO-8859-1'",
     1, 31 + kAfterPadding, kBadEncoding},
    {"Utf8MarkDeclaresUtf7AfterALongDeclaration", kBomUtf8 + LongDeclaration("UTF-7") + "<r/>",
     "the byte order mark says UTF-8, but the XML declaration names the encoding 'UTF-7'", 1,
     31 + kAfterPadding, kBadEncoding},
    {"EncodingThatOnlyEncodes", "<?xml version='1.0' encoding='HTML'?><r/>",
     "the encoding 'HTML' that the XML declaration names is not supported", 1, 36},
    {"UnknownEncodingAfterAMissingVersion", "<?xml encoding='no-such-encoding'?><r/>",
     "the XML declaration has no version", 1, 7},
    {"EmptyEncodingName", "<?xml version='1.0' encoding=''?><r/>", "the XML declaration names no valid encoding", 1,
     31},
    {"UnsupportedVersion", "<?xml version='2.0'?><r/>", "the XML version '2.0' is not supported: only 1.0 is", 1, 20,
     0, true},
    {"DeclarationWithoutVersion", "<?xml encoding='UTF-8'?><r/>", "the XML declaration has no version", 1, 7, 0,
     true},
    {"BadStandalone", "<?xml version='1.0' standalone='maybe'?><r/>",
     "standalone in the XML declaration must be 'yes' or 'no'", 1, 33, 0, true},
    {"DeclarationAfterTheRoot", "<r/><?xml version='1.0'?>",
     "the XML declaration '<?xml ...?>' may only stand at the very start of the document", 1, 10, 0, true},
    {"DeclarationAfterWhiteSpace", " <?xml version='1.0'?><r/>",
     "the XML declaration '<?xml ...?>' may only stand at the very start of the document", 1, 7, 0, true},
    {"DeclarationInContent", "<r><?xml version='1.0'?></r>",
     "the XML declaration '<?xml ...?>' may only stand at the very start of the document", 1, 9, 0, true},
    {"InstructionNamedXmlInOtherCase", "<r><?XmL x?></r>",
     "a processing instruction may not be named 'xml' in any mix of cases", 1, 9, 0, true},
    {"UndefinedInWindows1252", "<?xml version='1.0' encoding='windows-1252'?><r>\x81</r>",
     "the document's bytes are not valid in windows-1252", 1, 49, kBadEncoding},
    // UTF-16, before, in and after the root: the offset counts from where
    // the load began reading.
    {"LoneSurrogateInUtf16", kBomUtf16Le + Utf16Le("<r>") + kHigh + Utf16Le("</r>"),
     "the document is not valid UTF-16: lone surrogate 0xD800 at offset 8", 1, 4, kNotUtf8},
    {"LoneSurrogateInAnAttributeInUtf16", kBomUtf16Le + Utf16Le("<r a='") + kHigh + Utf16Le("x'/>"),
     "the document is not valid UTF-16: lone surrogate 0xD800 at offset 14", 1, 7, kNotUtf8},
    {"LoneSurrogateInACommentBeforeTheRootInUtf16",
     kBomUtf16Le + Utf16Le("<!--") + kLow + Utf16Le("--><r/>"),
     "the document is not valid UTF-16: lone surrogate 0xDC00 at offset 10", 1, 5, kNotUtf8},
    {"LoneHighSurrogateAfterTheRootInUtf16", kBomUtf16Le + Utf16Le("<r/>\n ") + kHigh,
     "the document is not valid UTF-16: lone surrogate 0xD800 at offset 14", 2, 2, kNotUtf8},
    {"LoneLowSurrogateInACommentAfterTheRootInUtf16",
     kBomUtf16Le + Utf16Le("<r/><!--") + kLow + Utf16Le("-->"),
     "the document is not valid UTF-16: lone surrogate 0xDC00 at offset 18", 1, 9, kNotUtf8},
    {"HighSurrogateBeforeAnotherInUtf16", kBomUtf16Le + Utf16Le("<r/>") + std::string("\x00\xD8\x00\xD8\x00\xDC", 6),
     "the document is not valid UTF-16: lone surrogate 0xD800 at offset 10", 1, 5, kNotUtf8},
    {"OddByteAfterTheRootInUtf16", kBomUtf16Le + Utf16Le("<r/>") + " ",
     "the document is not valid UTF-16: its last byte 0x20 at offset 10 makes no code unit", 1, 5, kNotUtf8},
    {"HighSurrogateEndsUtf16BE", "\xFE\xFF" + Utf16Be("<r>x") + std::string("\xD8\x00", 2),
     "the document is not valid UTF-16: lone surrogate 0xD800 at offset 10", 1, 5, kNotUtf8},
    // UTF-16 that a declaration names is checked as strictly.
    {"LoneSurrogateInUtf16NamedInTheDeclaration",
     "<?xml version='1.0' encoding='UTF-16LE'" + Utf16Le("?><r/><!--") + kLow + Utf16Le("-->"),
     "the document is not valid UTF-16: lone surrogate 0xDC00 at offset 59", 1, 50, kNotUtf8},
    // UTF-8: the offset counts from where the load began reading.
    {"InvalidUtf8", "<r>" + std::string(117, 'x') + "\xC3\x28</r>",
     "the document is not valid UTF-8: bad byte 0xC3 at offset 120", 1, 121, kNotUtf8},
    {"InvalidUtf8Lead", "<r>\xFF</r>", "the document is not valid UTF-8: bad byte 0xFF at offset 3", 1, 4, kNotUtf8},
    {"Utf8Surrogate", "<r>\xED\xA0\x80</r>", "the document is not valid UTF-8: bad byte 0xED at offset 3", 1, 4,
     kNotUtf8},
    {"OverlongUtf8", "<r>\xC0\xAF</r>", "the document is not valid UTF-8: bad byte 0xC0 at offset 3", 1, 4, kNotUtf8},
    {"Utf8CutShortAtTheEnd", "<r>\xE2\x82", "the document is not valid UTF-8: bad byte 0xE2 at offset 3", 1, 4,
     kNotUtf8},
    {"InvalidUtf8InAName", "<r\xC3/>", "the document is not valid UTF-8: bad byte 0xC3 at offset 2", 1, 3, kNotUtf8},
    {"InvalidUtf8AfterTheMark", kBomUtf8 + "<r>\xFF</r>", "the document is not valid UTF-8: bad byte 0xFF at offset 6",
     1, 4, kNotUtf8},
    // Lines of many lengths before it, their ends at many places of a word
    // of eight bytes, and characters of two bytes on its own line.
    {"InvalidUtf8AfterManyLines", "<r>\nab\ncdefghijk\n\n\nlmnopqrstuvwxyz0123456789\n x\xFF</r>",
     "the document is not valid UTF-8: bad byte 0xFF at offset 47", 7, 3, kNotUtf8},
    {"InvalidUtf8AfterCharactersOnItsLine", "<r>\nabcdefghij\nklmnopqrstuvwxyz\xC3\xA9\xFF</r>",
     "the document is not valid UTF-8: bad byte 0xFF at offset 33", 3, 18, kNotUtf8},
    {"InvalidUtf8PastTheFirstChunk", "<r>" + std::string(70000, 'x') + "\n\xC3\x28</r>",
     "the document is not valid UTF-8: bad byte 0xC3 at offset 70004", 2, 1, kNotUtf8},
    {"InvalidUtf8DeclaredInLowerCase", "<?xml version='1.0' encoding='utf-8'?><r>\xC3\x28</r>",
     "the document is not valid UTF-8: bad byte 0xC3 at offset 41", 1, 42, kNotUtf8},
    {"InvalidUtf8DeclaredThroughAnAlias", "<?xml version='1.0' encoding='UTF_8'?><r>\xC3\x28</r>",
     "the document is not valid UTF-8: bad byte 0xC3 at offset 41", 1, 42, kNotUtf8},
    // Encodings that the DOM does not decode, told by the first bytes.
    {"Ucs4", std::string("\0\0\0<\0\0\0r\0\0\0/\0\0\0>", 16),
     "the encoding UCS-4BE that the document's first bytes show is not supported", 1, 1, kUnsupported},
    {"Ucs4BehindItsMark", std::string("\0\0\xFE\xFF\0\0\0<\0\0\0r\0\0\0/\0\0\0>", 20),
     "the encoding UCS-4BE that the document's first bytes show is not supported", 1, 1, kUnsupported},
    {"Ucs4InAnUnusualOrder", std::string("\0\0<\0\0\0r\0\0\0/\0\0\0>\0", 16),
     "the encoding UCS-4 (2143) that the document's first bytes show is not supported", 1, 1, kUnsupported},
    {"Ebcdic", "\x4C\x6F\xA7\x94\x93\x40\xA5\x85\x99\xA2\x89\x96\x95\x7E\x7D\xF1\x4B\xF0\x7D\x6F\x6E",
     "the encoding EBCDIC that the document's first bytes show is not supported", 1, 1, kUnsupported},
    {"Utf16LEWithoutAMarkOrDeclaration", Utf16Le("<r/>"),
     "the document begins in UTF-16LE without the byte order mark or XML declaration that UTF-16 must begin with", 1,
     1, kUnsupported},
    {"Utf16BEWithoutAMarkOrDeclaration", Utf16Be("\n<r/>"),
     "the document begins in UTF-16BE without the byte order mark or XML declaration that UTF-16 must begin with", 1,
     1, kUnsupported},
    {"Utf16WithoutAMarkDeclaresLatin1", Utf16Le("<?xml version='1.0' encoding='ISO-8859-1'?><r/>"),
     "the document begins in UTF-16LE, but the XML declaration names the encoding 'ISO-8859-1'", 1, 31,
     kBadEncoding},
    // A DOCTYPE, wherever it stands and however it is written.
    {"Doctype", "<!DOCTYPE r><r/>", "DTD is prohibited.", 1, 12, kDoctype, true},
    {"DoctypeWithInternalSubset", "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>", "DTD is prohibited.", 1, 13, kDoctype,
     true},
    {"DoctypeInContent", "<r><!DOCTYPE x></r>", "DTD is prohibited.", 1, 4, kDoctype, true},
    {"DoctypeAfterTheRoot", "<r/><!DOCTYPE x>", "DTD is prohibited.", 1, 5, kDoctype, true},
    {"DoctypeCutShort", "<!DOCTYPE r", "DTD is prohibited.", 1, 12, kDoctype, true},
    {"DoctypeWithoutName", "<!DOCTYPE><r/>", "DTD is prohibited.", 1, 10, kDoctype, true},
    {"DoctypeWithoutSystemLiteral", "<!DOCTYPE r SYSTEM><r/>", "DTD is prohibited.", 1, 19, kDoctype, true},
    {"DoctypeInAComment", "<!-- <!DOCTYPE -- --><r/>", "a comment holds '--', which may only end it", 1, 16, 0,
     true},
    // Limits: the DOM's own counts, in every encoding it reads; sizes.
    {"NestedTooDeep", Nested(257), "the element 'a' is nested deeper than the limit of 256 elements", 1, 771,
     kLimit, true},
    {"TooManyAttributes", kManyAttributes, kTooManyAttributes, 2, ColumnOf(kManyAttributes, "a256="), kLimit, true},
    {"TooManyAttributesInUtf16", kBomUtf16Le + Utf16Le(kManyAttributes), kTooManyAttributes, 2,
     ColumnOf(kManyAttributes, "a256="), kLimit},
    {"TooManyAttributesInUtf16BE", "\xFE\xFF" + Utf16Be(kManyAttributes), kTooManyAttributes, 2,
     ColumnOf(kManyAttributes, "a256="), kLimit},
    {"TooManyAttributesAcrossPieces", kManyLongAttributes, kTooManyAttributes, 2,
     ColumnOf(kManyLongAttributes, "a256="), kLimit, true},
    {"TooManyAttributesInLatin1", "<?xml version='1.0' encoding='ISO-8859-1'?><r>\n<\xE9" + Attributes(257) + "/></r>",
     "the element '\xC3\xA9' has more than 256 attributes", 2, ColumnOf(kManyAttributes, "a256="), kLimit},
    // UTF-7 writes '<' as "+ADw-": the count follows the decoded text.
    {"TooManyAttributesInUtf7", "<?xml version='1.0' encoding='UTF-7'?><r>\n+ADw-e" + Attributes(257) + "/></r>",
     kTooManyAttributes, 2, ColumnOf(kManyAttributes, "a256="), kLimit},
    {"TooManyAttributesInUtf7AfterALongDeclaration",
     LongDeclaration("UTF-7") + "<r>\n+ADw-e" + Utf7Attributes(257) + "/></r>", kTooManyAttributes, 2,
     ColumnOf(kManyAttributes, "a256="), kLimit},
    {"TooManyAttributesInEbcdicAfterADeclaration",
     "<?xml version='1.0' encoding='IBM037'" + Ebcdic("?><r>\n<e" + Attributes(257) + "/></r>"),
     kTooManyAttributes, 2, ColumnOf(kManyAttributes, "a256="), kLimit},
    {"TooManyDeclarations", kManyDeclarations, "the element 'r' has more than 64 namespace declarations", 1,
     ColumnOf(kManyDeclarations, "xmlns:p63"), kLimit, true},
    {"TooManyDeclarationsInScope", kManyInScope,
     "the element 'b' puts more than 128 namespace declarations in scope", 3, ColumnOf(kManyInScope, "xmlns:p128"),
     kLimit, true},
    // What libxml2 reads whole, named by what it is; placed where libxml2
    // stopped.
    {"StartTagLongerThanTheLookahead", "<r" + Attributes(2, 6000000) + "/>",
     "a start tag is longer than the limit of 10000000 bytes", 1, 1},
    {"CommentLongerThanTheLookahead", "<r><!--" + std::string(9999999, 'c') + "--></r>",
     "a comment is longer than the limit of 10000000 bytes", 1, 10000014},
    {"DeclarationLongerThanTheLookahead", "<?xml version='1.0'" + std::string(10000000, ' ') + "?><r/>",
     "the XML declaration is longer than the limit of 10000000 bytes", 1, 10000020},
    {"CommentTooLong", "<r><!--" + std::string(10000001, 'c') + "--></r>",
     "a comment is longer than the limit of 10000000 bytes", 1, 10000009},
    {"AttributeTooLong", "<r a='" + std::string(10000001, 'c') + "'/>",
     "an attribute value is longer than the limit of 10000000 bytes", 1, 6},
    {"NameTooLong", "<" + std::string(50001, 'n') + "/>", "a name is longer than the limit of 50000 bytes", 1, 2},
};

// What a load answered, for comparing loads of one document.
struct Answer {
  // The defaults here and in hasRoot are the opposite of what a rejected document must give, so an
  // answer that was never filled in fails the test instead of passing by accident.
  HRESULT hr = E_FAIL;
  bool hasRoot = true;
  ParseErrorInfo error;
};

// Must run on the document straight after its load, since it reads the state which that load left
// behind. It borrows the pointer, so the caller keeps its Ptr alive until this returns.
Answer Examine(IXMLDOMDocument2* document, HRESULT hr) {
  Answer answer;
  answer.hr = hr;
  Ptr<IXMLDOMElement> root;
  // Counts as having no root only if the call answers S_FALSE and also leaves the pointer empty.
  // S_OK with no element, or S_FALSE with one, is an inconsistent answer and shows up as a root,
  // which the test rejects.
  answer.hasRoot = document->get_documentElement(root.put()) != S_FALSE || root;
  answer.error = ParseErrorOf(document);
  return answer;
}

// Gives the reference answer that the other ways of loading are compared with.
Answer LoadWhole(const std::string& bytes) {
  HRESULT hr = E_FAIL;
  Ptr<IXMLDOMDocument2> document = Load(bytes, &hr);
  return Examine(document.get(), hr);
}

// Each load gets its own stream and a fresh document, so neither a read position nor an earlier
// error carries over. The stream is declared first and so is destroyed last, after the document
// has been released.
Answer LoadInPieces(const std::string& bytes, ULONG piece) {
  TrickleStream stream(bytes, piece);
  Ptr<IXMLDOMDocument2> document = NewDocument();
  HRESULT hr = LoadStream(document.get(), &stream);
  return Examine(document.get(), hr);
}

// Loads the same characters through loadXML, which takes a UTF-16 string instead of bytes, so
// there is no encoding to detect. Rows whose fault lies in the bytes cannot be compared this way.
Answer LoadText(const std::string& ascii) {
  Ptr<IXMLDOMDocument2> document = NewDocument();
  Bstr xml(Utf16(ascii));
  // Starts as true so that a failing loadXML which does not write the flag is caught by the check
  // below.
  VARIANT_BOOL loaded = VARIANT_TRUE;
  HRESULT hr = document->loadXML(xml.get(), &loaded);
  // The flag and the HRESULT must tell the same story: true together with S_OK, and false with
  // anything else, S_FALSE included.
  EXPECT_EQ(loaded == VARIANT_TRUE, hr == S_OK);
  return Examine(document.get(), hr);
}

bool IsOneLine(const std::string& reason) {
  // The cast matters where char is signed: the bytes of a non-ASCII name, such as the 0xC3 in
  // TooManyAttributesInLatin1, would be negative there and be taken for control characters.
  bool control = std::any_of(reason.begin(), reason.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  // The test for an empty reason stands first because back() may not be called on an empty string.
  // A space or colon at the end is refused as the mark of a message that breaks off before its
  // detail.
  return !reason.empty() && !control && reason.back() != ' ' && reason.back() != ':';
}

// EXPECT and not ASSERT, so one run shows every field that differs. The file position is not
// compared here; ExpectFaultAt checks it.
void ExpectSame(const Answer& answer, const Answer& expected) {
  EXPECT_EQ(answer.hr, expected.hr);
  EXPECT_EQ(answer.hasRoot, expected.hasRoot);
  EXPECT_EQ(answer.error.code, expected.error.code);
  EXPECT_EQ(answer.error.reason, expected.error.reason);
  EXPECT_EQ(answer.error.line, expected.error.line);
  EXPECT_EQ(answer.error.linepos, expected.error.linepos);
}

// Named for the test output; it hands each row to the test through GetParam. The rows are attached
// at the end of the file.
class Reasons : public DomTestWithParam<Fault> {};

TEST_P(Reasons, SayWhatIsWrongWhereInOneLineWhateverTheReadSize) {
  // A reference, because some rows hold ten million bytes or more.
  const Fault& fault = GetParam();
  Answer whole = LoadWhole(fault.bytes);
  // A document with a fault is answered with S_FALSE, which SUCCEEDED() would accept, so the test
  // compares the exact value.
  EXPECT_EQ(whole.hr, S_FALSE);
  EXPECT_FALSE(whole.hasRoot);
  EXPECT_EQ(whole.error.reason, fault.reason);
  EXPECT_TRUE(IsOneLine(whole.error.reason)) << whole.error.reason;
  EXPECT_EQ(whole.error.line, fault.line);
  EXPECT_EQ(whole.error.linepos, fault.column);
  // Checked for rows without a code too: the mask drops the low twelve bits, so 0xC00CE04C becomes
  // 0xC00CE000. The casts are needed because HRESULT is signed and the constants are not.
  EXPECT_EQ(static_cast<std::uint32_t>(whole.error.code) & 0xFFFFF000u, 0xC00CE000u);
  if (fault.code != 0) {
    EXPECT_EQ(static_cast<std::uint32_t>(whole.error.code), fault.code);
  }
  // Sizes 1 to 3 split the first four bytes, which tell the encoding, and 1 and 3 also split
  // UTF-16 code units. The comparison is with the whole load, not the row, so a wrong expectation
  // in the table is reported once and a dependence on the read size is reported apart from it.
  for (ULONG piece : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(testing::Message() << piece << " bytes per Read");
    ExpectSame(LoadInPieces(fault.bytes, piece), whole);
  }
  if (fault.asText) {
    SCOPED_TRACE("loadXML");
    ExpectSame(LoadText(fault.bytes), whole);
  }
}

// libxml2 once parsed the comment after a UTF-16 declaration with only the
// first 45 characters decoded, and looked for its "-->" inside "<!-->".
TEST_F(DomTest, CommentAfterTheDeclarationLoadsInUtf8AndUtf16) {
  // The comment's content is ">x". If the "-->" inside "<!-->" were taken as its end, "x-->" would
  // be left as text before the root and the load would fail.
  const std::string comment = "\n<!-->x--><a/>";
  // The last two are UTF-16 documents whose declarations say "UTF-8" and "UTF16", and both must
  // load. So not every name that differs from the mark is a fault, although ISO-8859-1 after the
  // same mark is one in the table.
  for (const std::string& bytes : {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + comment,
                                   kBomUtf16Le + Utf16Le("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + comment),
                                   kBomUtf16Le + Utf16Le("<?xml version=\"1.0\" encoding=\"UTF16\"?>" + comment)}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(LoadWhole(bytes).hr, S_OK);
    for (ULONG piece : {1u, 2u, 3u, 4u}) EXPECT_EQ(LoadInPieces(bytes, piece).hr, S_OK) << piece << " bytes per Read";
  }
}

// The scan and the UTF-8 check read sixteen bytes at a time where they can,
// and the parser is given the document in chunks of 64 KiB. Where a fault is
// found, and where it is said to be, must not depend on where a chunk ends
// (inside a name, an attribute's name, a value, a run of text or a UTF-8
// sequence) nor on where a byte stands in a block of sixteen.
constexpr std::size_t kChunk = 64 * 1024;

// Lines by '\n', columns by characters.
std::pair<LONG, LONG> PositionOf(const std::string& bytes, std::size_t offset) {
  LONG line = 1;
  LONG column = 1;
  // Stops before `offset`, so the result is the place of the byte at that offset: a fault right
  // after a line end is in column 1 of the next line.
  for (std::size_t i = 0; i < offset; ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      // Continuation bytes, 10xxxxxx in binary, do not advance the column. For C3 A9 the first
      // byte counts and the second does not, so the pair takes one column.
      ++column;
    }
  }
  return {line, column};
}

// `size` bytes of text, a line end every `every` bytes.
std::string Filler(std::size_t size, std::size_t every) {
  std::string text(size, 'x');
  // The line end is the last byte of each group: Filler(10, 5) is "xxxx\nxxxx\n". A size smaller
  // than `every` gives text without a line end, and size 0 gives an empty string.
  for (std::size_t i = every - 1; i < size; i += every) text[i] = '\n';
  return text;
}

// A document whose fault is known by its byte offset. Line and column are not stored, because
// ExpectFaultAt works them out from the bytes, and so they cannot disagree with the offset.
struct Placed {
  std::string bytes;
  std::string reason;
  std::size_t offset;  // of the fault
};

void ExpectFaultAt(const Placed& placed) {
  auto [line, column] = PositionOf(placed.bytes, placed.offset);
  // The first size hands over a full chunk per Read. The second does not divide it: sixteen Reads
  // give 65,488 bytes, so the seventeenth runs across the end of the first chunk.
  for (ULONG piece : {static_cast<ULONG>(kChunk), 4093u}) {
    SCOPED_TRACE(testing::Message() << piece << " bytes per Read");
    TrickleStream stream(placed.bytes, piece);
    Ptr<IXMLDOMDocument2> document = NewDocument();
    EXPECT_EQ(LoadStream(document.get(), &stream), S_FALSE);
    ParseErrorInfo error = ParseErrorOf(document.get());
    EXPECT_EQ(error.reason, placed.reason);
    EXPECT_EQ(error.line, line);
    EXPECT_EQ(error.linepos, column);
    // The file position counts bytes from 0, while the line and column above count from 1.
    EXPECT_EQ(error.filepos, static_cast<LONG>(placed.offset));
  }
}

// A start tag whose name is of two-byte characters, and whose last
// attribute, or declaration, is one too many and ends lines; the
// first chunk ends `at` bytes into the tag, or the second, after a chunk
// without line ends.
Placed TagWithTheChunkEndAt(std::size_t at, bool declarations, bool second) {
  // The prefix 'psf' is declared nowhere in this document, so the expected reason also requires
  // the limit to be reported before an undeclared prefix.
  std::string name = "psf:";
  for (int i = 0; i < 145; ++i) name += "\xC3\xA9";
  // Holds two declarations and one attribute: 'xmlnsb' merely begins like a declaration and must
  // count as an attribute. The tab checks that white space other than a blank separates
  // attributes.
  std::string tag = "<" + name + " xmlns:a='u'\txmlnsb='1' xmlns='d'";
  // Fills up to exactly the limit: 2 + 62 = 64 declarations, or 1 + 255 = 256 attributes, as the
  // two declarations do not count among the attributes. The one appended after the loop is then
  // the first too many.
  int count = declarations ? 62 : 255;
  for (int i = 0; i < count; ++i) {
    // The '>' and '=' inside the quoted values must neither end the tag nor count as another
    // attribute.
    tag += declarations ? " xmlns:p" + std::to_string(i) + "='u'" : " a" + std::to_string(i) + "='v>=" + std::to_string(i) + "'";
  }
  // Taken before the last attribute is appended. Both endings begin with one space, so the name
  // starts one byte after the present end.
  std::size_t last = tag.size() + 1;
  tag += declarations ? " xmlns:last\n = 'u'/>" : " last \n\n= 'v'/>";
  // The four bytes of "<r>\n" and the filler put the tag at offset kChunk - at, or 2 * kChunk - at
  // for the second chunk, so `at` must not exceed kChunk - 4. In the longer filler the last line
  // end falls at offset 65,530, which leaves the second chunk without one before the tag.
  std::string filler = second ? Filler(kChunk, 37) + std::string(kChunk - 4 - at, 'x') : Filler(kChunk - 4 - at, 37);
  std::string bytes = "<r>\n" + filler + tag + "</r>";
  // Messages cut a long name to 200 bytes. The prefix takes 4 and 98 two-byte characters take 196,
  // so the cut falls between characters; a prefix of odd length would split one.
  std::string quoted = name.substr(0, 200) + "...";
  std::string reason = declarations ? "the element '" + quoted + "' has more than 64 namespace declarations"
                                    : "the element '" + quoted + "' has more than 256 attributes";
  // Taking away the four bytes of "</r>" and the tag gives where the tag begins, and `last` leads
  // from there to the attribute that is one too many.
  return {bytes, reason, bytes.size() - 4 - tag.size() + last};
}

TEST_F(DomTest, LimitIsFoundAndPlacedAlikeWhereverTheChunkEnds) {
  for (bool declarations : {false, true}) {
    // The last attribute's start, in bytes after the tag's.
    const Placed first = TagWithTheChunkEndAt(0, declarations, false);
    // With `at` 0 the tag begins exactly at kChunk, so what remains is the distance from the tag's
    // start to its last attribute. It is the same for every `at`, as the tag itself does not
    // change.
    std::size_t last = first.offset - kChunk;
    std::vector<std::size_t> ats;
    // Name and opening attributes take 328 bytes, so these steps cover them and reach into the
    // generated ones. An odd step lets the chunk end fall both between and inside the two-byte
    // characters.
    for (std::size_t at = 0; at < 340; at += 7) ats.push_back(at);
    // Byte by byte around the last attribute, where the count passes the limit: from three bytes
    // before its name, through the line ends around its '=', to the end of the document.
    for (std::size_t at = last - 3; at < last + 24; ++at) ats.push_back(at);
    for (std::size_t at : ats) {
      for (bool second : {false, true}) {
        SCOPED_TRACE(testing::Message() << (second ? "second" : "first") << " chunk ends " << at << " bytes into the tag, "
                                        << (declarations ? "declarations" : "attributes"));
        ExpectFaultAt(TagWithTheChunkEndAt(at, declarations, second));
      }
    }
  }
}

// A bad byte after text and a two-byte character, at each offset of the
// blocks of sixteen in the first chunk, and across the end of the chunk.
TEST_F(DomTest, BadUtf8IsFoundAndPlacedAlikeAtEveryOffset) {
  const std::string e = "\xC3\xA9";
  for (std::size_t at = 0; at < 48; ++at) {
    // From the second start the bad byte lies at 65,511 + at: for 24 it is the last byte of the
    // first chunk, for 25 the first of the second.
    for (std::size_t start : {std::size_t{0}, kChunk - 28}) {
      SCOPED_TRACE(testing::Message() << "bad byte " << at << " bytes after " << start);
      std::string text = Filler(start + at, 5);
      // Replaces two bytes by two, so the bad byte stays where it was. It may overwrite a line
      // end, which does no harm because PositionOf counts from the finished bytes. Below 9 the
      // text is left as plain ASCII.
      if (at > 8) text.replace(at / 2 + start, 2, e);
      std::string bytes = "<r>" + text + "\xFF</r>";
      char reason[96];
      // The 3 is the length of "<r>", here and in the offset passed on below. The message is
      // spelled out from the known offset and not read from the loader, so the number within the
      // text is checked as well.
      std::snprintf(reason, sizeof reason, "the document is not valid UTF-8: bad byte 0xFF at offset %zu",
                    text.size() + 3);
      ExpectFaultAt({bytes, reason, text.size() + 3});
    }
  }
}

// The row's name replaces the default index, so a failure reads as Dom/Reasons, the test and then,
// say, EndsInAName, and one row can be picked with a test filter even after others are added above
// it.
INSTANTIATE_TEST_SUITE_P(Dom, Reasons, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dom_test
