// Loading: encodings, parse errors, how the stream is read, and documents
// built to attack the parser.
#include "dom_fixture.h"
#include "qo_test_limits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <future>
#include <new>
#include <stdexcept>

namespace dom_test {
namespace {

// Loads XML from byte strings, streams and loadXML, then compares the result code, the tree and
// the parse error with what is expected. RootText is the common reader: it gives the root's text,
// followed by '|' and the attribute a if there is one, or "(no root)" when nothing was loaded.
// TrickleStream sets the size of the Reads and the byte at which they fail, while Nested,
// BillionLaughs, Attributes and Declarations build documents at or past a limit. The fixture
// compares object and string counts after each test, so whatever a test allocates by hand must be
// freed in its body.
std::string RootText(IXMLDOMDocument2* document) {
  Ptr<IXMLDOMElement> root;
  if (document->get_documentElement(root.put()) != S_OK) return "(no root)";
  Bstr attribute(u"a");
  VARIANT value;
  // getAttribute's result is ignored below, so vt must already be defined in case the attribute is
  // missing.
  VariantInit(&value);
  root->getAttribute(attribute.get(), &value);
  std::string text = TextOf(root.get());
  if (value.vt == VT_BSTR) {
    text += '|';
    text += Utf8({value.bstrVal, SysStringLen(value.bstrVal)});
  }
  // Frees the string that getAttribute returned, which the fixture would otherwise count as left
  // over.
  VariantClear(&value);
  return text;
}

// Shifts rather than copies memory, so the result does not depend on the host's byte order: U+20AC
// becomes 20 AC in big-endian and AC 20 in little-endian. A U+FEFF at the start of the text turns
// into the matching byte order mark the same way.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  for (char16_t c : text) {
    char high = static_cast<char>(c >> 8);
    char low = static_cast<char>(c & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

using Encodings = DomTest;

TEST_F(Encodings, DecodeToTheSameText) {
  const char kExpected[] = "\xC3\xA9\xE2\x82\xAC x|\xC3\xA9";  // "é€ x|é"
  const std::u16string kUtf16Doc = u"\xFEFF<?xml version='1.0' encoding='UTF-16'?><r a='\u00E9'>\u00E9\u20AC x</r>";
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Every row encodes the same text. ISO-8859-1 has no euro sign and needs a character reference,
  // while windows-1252 has it at 0x80. The 70000 spaces push the encoding name beyond the first 64
  // KiB that are read. In the UTF-7 row, +AD0- is '=', +AOk- is é and +AOkgrA- is é followed by
  // the euro sign.
  const Case kCases[] = {
      {"UTF-8", "<r a='\xC3\xA9'>\xC3\xA9\xE2\x82\xAC x</r>"},
      {"UTF-8 with BOM", "\xEF\xBB\xBF<?xml version='1.0'?><r a='\xC3\xA9'>\xC3\xA9\xE2\x82\xAC x</r>"},
      {"UTF-16LE with BOM", Utf16Bytes(kUtf16Doc, false)},
      {"UTF-16BE with BOM", Utf16Bytes(kUtf16Doc, true)},
      {"ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?><r a='\xE9'>\xE9&#x20AC; x</r>"},
      {"windows-1252", "<?xml version='1.0' encoding='windows-1252'?><r a='\xE9'>\xE9\x80 x</r>"},
      // The name decides however far into the document it stands.
      {"ISO-8859-1 after a long declaration",
       "<?xml version='1.0'" + std::string(70000, ' ') + " encoding='ISO-8859-1'?><r a='\xE9'>\xE9&#x20AC; x</r>"},
      // The rest of the document, from the name's closing quote on.
      {"UTF-16LE named in an ASCII declaration",
       "<?xml version='1.0' encoding='UTF-16LE'" + Utf16Bytes(u"?><r a='\u00E9'>\u00E9\u20AC x</r>", false)},
      {"UTF-7 after a long declaration",
       "<?xml version='1.0'" + std::string(70000, ' ') + " encoding='UTF-7'?><r a+AD0-'+AOk-'>+AOkgrA- x</r>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starts as a failure, so the S_OK expected below must have been stored by the load.
    HRESULT hr = E_FAIL;
    Ptr<IXMLDOMDocument2> document = Load(c.bytes, &hr);
    EXPECT_EQ(hr, S_OK) << ParseErrorOf(document.get()).reason;
    EXPECT_EQ(RootText(document.get()), kExpected);
  }
}

TEST_F(Encodings, LoadXmlIgnoresTheDeclaredEncoding) {
  Ptr<IXMLDOMDocument2> document = NewDocument();
  // The text is already UTF-16, so a declaration naming another encoding must not cause a second
  // decoding. One document takes all the texts in turn.
  for (const char16_t* text : {u"<?xml version='1.0' encoding='UTF-8'?><r a='\u00E9'>\u00E9\u20AC x</r>",
                               u"\xFEFF<?xml version='1.0' encoding='ISO-8859-1'?><r a='\u00E9'>\u00E9\u20AC x</r>",
                               u"<r a='\u00E9'>\u00E9\u20AC x</r>"}) {
    SCOPED_TRACE(Utf8(text));
    Bstr xml(text);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    EXPECT_EQ(document->loadXML(xml.get(), &loaded), S_OK) << ParseErrorOf(document.get()).reason;
    EXPECT_EQ(loaded, VARIANT_TRUE);
    EXPECT_EQ(RootText(document.get()), "\xC3\xA9\xE2\x82\xAC x|\xC3\xA9");
  }
  // An unclosed root, an empty string and a null BSTR all answer S_FALSE rather than a failure
  // code, and the tree of the last good load is dropped.
  for (const char16_t* text : {u"<r>", u"", static_cast<const char16_t*>(nullptr)}) {
    Bstr xml(text == nullptr ? std::u16string_view() : text);
    // Bstr is given an empty view for the null case, so the null pointer itself has to be passed
    // here.
    BSTR value = text == nullptr ? nullptr : xml.get();
    VARIANT_BOOL loaded = VARIANT_TRUE;
    EXPECT_EQ(document->loadXML(value, &loaded), S_FALSE);
    EXPECT_EQ(loaded, VARIANT_FALSE);
    EXPECT_EQ(RootText(document.get()), "(no root)");
  }
}

using Loading = DomTest;

TEST_F(Loading, ParseErrorGivesReasonLineAndColumn) {
  Ptr<IXMLDOMDocument2> document = Load("<r>\n  <a></b>\n</r>");
  ParseErrorInfo error = ParseErrorOf(document.get());
  EXPECT_EQ(static_cast<std::uint32_t>(error.code), 0xC00CE000u | 76u);  // a tag mismatch
  EXPECT_EQ(error.reason, "the end tag 'b' does not match the start tag 'a' on line 2");
  EXPECT_EQ(error.line, 2);
  // Columns count from 1. On "  <a></b>" the start tag takes columns 3 to 5 and the end tag 6 to
  // 9, so 10 is just past the closing '>'.
  EXPECT_EQ(error.linepos, 10);

  Ptr<IXMLDOMParseError> parseError;
  ASSERT_EQ(document->get_parseError(parseError.put()), S_OK);
  LONG filepos = 0;
  EXPECT_EQ(parseError->get_filepos(&filepos), S_OK);
  EXPECT_GT(filepos, 0);
  Bstr url;
  EXPECT_EQ(parseError->get_url(url.put()), S_OK);
  EXPECT_EQ(url.utf8(), "");

  document = Load("<r/>");
  error = ParseErrorOf(document.get());
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(error.reason, "");
}

TEST_F(Loading, ReadsFromTheCurrentPositionWithoutSeeking) {
  const std::string kBytes = "garbage<r>x</r>";
  Ptr<IStream> stream(SHCreateMemStream(reinterpret_cast<const BYTE*>(kBytes.data()),
                                        static_cast<UINT>(kBytes.size())));
  LARGE_INTEGER move;
  // The length of "garbage", so the load begins at "<r>". Had it gone back to the start of the
  // stream, it would have met text before the root and failed.
  move.QuadPart = 7;
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
  Ptr<IXMLDOMDocument2> document = NewDocument();
  EXPECT_EQ(LoadStream(document.get(), stream.get()), S_OK);
  EXPECT_EQ(RootText(document.get()), "x");
  ULARGE_INTEGER position;
  move.QuadPart = 0;
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_CUR, &position), S_OK);
  // A move of zero from the current position reports where the load stopped: all 15 bytes were
  // consumed.
  EXPECT_EQ(position.QuadPart, kBytes.size());
}

TEST_F(Loading, ReadsSmallPiecesAndKeepsNoReference) {
  // With one byte per Read, the tags, the attribute and the entity reference are all cut in the
  // middle.
  TrickleStream stream("<r a='1'>te&amp;xt</r>", 1);
  Ptr<IXMLDOMDocument2> document = NewDocument();
  EXPECT_EQ(LoadStream(document.get(), &stream), S_OK);
  EXPECT_EQ(RootText(document.get()), "te&xt|1");
  // The one reference left is the test's own.
  EXPECT_EQ(stream.refs(), 1u);
  // The document has 22 bytes, so at one byte each the whole text cannot arrive in fewer Reads.
  EXPECT_GT(stream.reads(), 20);
}

TEST_F(Loading, FailingReadEndsTheLoad) {
  const std::string kDocument = "<r>" + std::string(200000, 'x') + "</r>";
  // The failure comes before any byte, inside the start tag after "<r", and after 100000 bytes,
  // when the first 64 KiB chunk was already full.
  for (auto [piece, failAt] : {std::pair{4096u, std::size_t{0}}, std::pair{4096u, std::size_t{2}},
                                std::pair{4096u, std::size_t{100000}}, std::pair{1u, std::size_t{100000}}}) {
    SCOPED_TRACE(testing::Message() << failAt << " bytes in " << piece << "-byte Reads");
    TrickleStream stream(kDocument, piece, failAt);
    // The document holds a tree beforehand, so "(no root)" below shows that the failed load
    // dropped it.
    Ptr<IXMLDOMDocument2> document = Load("<old/>");
    EXPECT_EQ(LoadStream(document.get(), &stream), S_FALSE);
    EXPECT_EQ(RootText(document.get()), "(no root)");
    ParseErrorInfo error = ParseErrorOf(document.get());
    EXPECT_EQ(error.code, STG_E_READFAULT);
    EXPECT_EQ(error.reason, "the stream could not be read (Read answered 0x8003001E)");
    EXPECT_EQ(stream.refs(), 1u);
  }
}

// A stream whose Read says it gave one byte more than it was asked for.
class OverReportingStream final : public ISequentialStream {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    *object = nullptr;
    // IStream is not offered, so the load has to manage with a source that can neither seek nor
    // tell its size.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_ISequentialStream)) return E_NOINTERFACE;
    *object = static_cast<ISequentialStream*>(this);
    // No AddRef is needed: the object lives on the test's stack, and its count is a fixed answer.
    return S_OK;
  }
  // AddRef and Release answer constants and never delete, since deleting a stack object would be
  // undefined.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    // Writes exactly the size asked for. The reported count is wrong, but the caller's buffer is
    // not overrun.
    std::memset(buffer, ' ', size);
    *read = size + 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
};

TEST_F(Loading, ReadThatOverReportsSaysSo) {
  OverReportingStream stream;
  Ptr<IXMLDOMDocument2> document = NewDocument();
  EXPECT_EQ(LoadStream(document.get(), &stream), S_FALSE);
  ParseErrorInfo error = ParseErrorOf(document.get());
  EXPECT_EQ(error.code, E_UNEXPECTED);
  // The load asks for 64 KiB at a time, and the stream answers one more: 65536 + 1 = 65537.
  EXPECT_EQ(error.reason, "the stream could not be read (Read said it gave 65537 bytes where 65536 were asked for)");
}

TEST_F(Loading, NotLoadingDropsThePreviousTree) {
  Ptr<IXMLDOMDocument2> document = Load("<old>x</old>");
  // Five bytes, without the literal's null: a start tag that is never closed.
  Ptr<IStream> stream(SHCreateMemStream(reinterpret_cast<const BYTE*>("<new>"), 5));
  EXPECT_EQ(LoadStream(document.get(), stream.get()), S_FALSE);
  EXPECT_EQ(RootText(document.get()), "(no root)");
  // Neither the old root nor the partly read one remains under the document.
  EXPECT_EQ(Walk(document.get()), "#document\n");
}

TEST_F(Loading, SourceMustBeAStream) {
  Ptr<IXMLDOMDocument2> document = Load("<old/>");
  auto* notAStream = new qo_test::FakeObject(false);
  // In order: an empty VARIANT, a string holding valid XML, an object that is not a stream, and a
  // null object.
  VARIANT sources[4];
  for (VARIANT& source : sources) VariantInit(&source);
  sources[1].vt = VT_BSTR;
  sources[1].bstrVal = SysAllocString(u"<r/>");
  sources[2].vt = VT_UNKNOWN;
  sources[2].punkVal = notAStream;
  sources[3].vt = VT_UNKNOWN;
  sources[3].punkVal = nullptr;
  for (VARIANT& source : sources) {
    VARIANT_BOOL loaded = VARIANT_TRUE;
    qo_test::ClearErrorInfo();
    EXPECT_EQ(document->load(source, &loaded), E_INVALIDARG);
    EXPECT_EQ(loaded, VARIANT_FALSE);
    EXPECT_EQ(SupportsErrorInfo(document.get(), IID_IXMLDOMDocument), S_OK);
    // The root's empty text, not "(no root)": a source refused as an argument leaves the previous
    // tree in place, unlike a stream that fails to parse.
    EXPECT_EQ(RootText(document.get()), "");
  }
  // Only the string belongs to the array. Clearing sources[2] would release the reference that the
  // next check counts.
  VariantClear(&sources[1]);
  // Whatever interfaces load asked the object for, it kept no reference.
  EXPECT_EQ(notAStream->refs(), 1u);
  notAStream->Release();
}

// The push parser hands a long section over in pieces, and two sections
// next to each other back to back; each section stays one node.
TEST_F(Loading, CdataSectionsSurviveSmallPieces) {
  // Grows by 13 characters a turn, to 10010. It is full of ']' and section openings but never
  // contains "]]>", so it must come back as plain section text.
  std::string content;
  while (content.size() < 10000) content += "x>]<![CDATA[ ";
  const std::string kDocument = "<r><![CDATA[" + content + "]]><![CDATA[second]]><![CDATA[]]>" + "<![CDATA[" +
                                content + "]]>tail</r>";
  // One byte splits every marker. The other sizes put the cuts at varying places in markers and
  // content.
  for (ULONG piece : {1u, 7u, 301u, 4096u}) {
    SCOPED_TRACE(piece);
    TrickleStream stream(kDocument, piece);
    Ptr<IXMLDOMDocument2> document = NewDocument();
    ASSERT_EQ(LoadStream(document.get(), &stream), S_OK) << ParseErrorOf(document.get()).reason;
    // Four separate C lines, one of them empty: neighbouring sections are not merged, and an empty
    // section still makes a node.
    EXPECT_EQ(Walk(document.get()), "#document\n  <r>\n    C\"" + content + "\"\n    C\"second\"\n    C\"\"\n    C\"" +
                                        content + "\"\n    T\"tail\"\n");
  }
}

TEST_F(Loading, LongTextsAndManyNodesSurviveSmallPieces) {
  std::string document = "<r>";
  std::string expected = "#document\n  <r>\n";
  // The text before the entity grows by 7 characters each turn, from 0 to 2093, so Reads of 333
  // bytes cut tags, entities and the two-byte character at many different points. Each element
  // must still have a single text node.
  for (int i = 0; i < 300; ++i) {
    std::string text = std::string(static_cast<std::size_t>(i * 7), 'a') + "&amp;\xC3\xA9";
    document += "<e n='" + std::to_string(i) + "'>" + text + "</e>";
    expected += "    <e n=\"" + std::to_string(i) + "\">\n      T\"" +
                std::string(static_cast<std::size_t>(i * 7), 'a') + "&\xC3\xA9\"\n";
  }
  document += "</r>";
  TrickleStream stream(document, 333);
  Ptr<IXMLDOMDocument2> loaded = NewDocument();
  ASSERT_EQ(LoadStream(loaded.get(), &stream), S_OK);
  EXPECT_EQ(Walk(loaded.get()), expected);
}

// libxml2 is given the document in pieces of its own, which never end in
// ']' while more follows.
TEST_F(Loading, BracketsAtTheEdgeOfAPieceStayText) {
  // "<r>" adds three bytes. With 65530 the first three brackets are the last bytes of the first 64
  // KiB, with 65531 and 65532 they straddle its end, and with 65533 they begin the next piece.
  for (std::size_t before : {65530u, 65531u, 65532u, 65533u, 65534u}) {
    SCOPED_TRACE(before);
    std::string text = std::string(before, 'x') + "]]]x]]";
    HRESULT hr = E_FAIL;
    Ptr<IXMLDOMDocument2> document = Load("<r>" + text + "</r>", &hr);
    ASSERT_EQ(hr, S_OK) << ParseErrorOf(document.get()).reason;
    EXPECT_EQ(RootText(document.get()), text);
    Bstr xml(Utf16("<r>" + text + "</r>"));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    ASSERT_EQ(document->loadXML(xml.get(), &loaded), S_OK) << ParseErrorOf(document.get()).reason;
    EXPECT_EQ(RootText(document.get()), text);
  }
}

// Documents made to exhaust, escape or crash the parser: each is refused
// quickly, silently and without leaking.
class Hostile : public DomTestWithParam<std::pair<const char*, std::string>> {};

TEST_P(Hostile, IsRefusedQuicklyAndSilently) {
  // libxml2 prints its errors to stderr unless told otherwise. Capturing starts before the load,
  // so anything the parser prints on the way is seen.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto start = std::chrono::steady_clock::now();
  HRESULT hr = S_OK;
  VARIANT_BOOL loaded = VARIANT_TRUE;
  Ptr<IXMLDOMDocument2> document = Load(GetParam().second, &hr, &loaded);
  auto elapsed = std::chrono::steady_clock::now() - start;
  // The captures end before the first EXPECT, so that messages from failed checks still reach the
  // real output.
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(hr, S_FALSE);
  EXPECT_EQ(loaded, VARIANT_FALSE);
  EXPECT_LT(elapsed, qo_test::TimeLimit(std::chrono::seconds(2)));
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  EXPECT_LT(ParseErrorOf(document.get()).code, 0);
}

// Nested(2) gives "<a><a></a></a>", so depth is also the number of elements open at the innermost
// point.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

// Each of the nine levels repeats the one before ten times: lol1 stands for 30 characters, and
// lol9 for 3 * 10^9, from a source well under a kilobyte.
std::string BillionLaughs() {
  std::string text = "<?xml version='1.0'?><!DOCTYPE lolz [<!ENTITY lol 'lol'>";
  std::string previous = "lol";
  for (int i = 1; i <= 9; ++i) {
    std::string name = "lol" + std::to_string(i);
    text += "<!ENTITY " + name + " '";
    for (int k = 0; k < 10; ++k) text += "&" + previous + ";";
    text += "'>";
    previous = name;
  }
  return text + "]><lolz>&lol9;</lolz>";
}

// NulByte passes its length, 8, because a string built from the bare literal would end at the null
// after "<r>". The external names point to a file that exists on Unix systems, so a refusal is not
// just a missing file.
INSTANTIATE_TEST_SUITE_P(
    Dom, Hostile,
    testing::Values(std::make_pair("BillionLaughs", BillionLaughs()),
                    std::make_pair("ExternalEntity",
                                   std::string("<!DOCTYPE r [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><r>&x;</r>")),
                    std::make_pair("ExternalDtd", std::string("<!DOCTYPE r SYSTEM 'file:///etc/passwd'><r/>")),
                    std::make_pair("ParameterEntity",
                                   std::string("<!DOCTYPE r [<!ENTITY % p SYSTEM 'file:///etc/passwd'>%p;]><r/>")),
                    std::make_pair("DeepNesting", Nested(100000)),
                    std::make_pair("InvalidUtf8", std::string("<r>\xFF\xFE\xFD</r>")),
                    std::make_pair("NulByte", std::string("<r>\0</r>", 8))),
    [](const auto& info) { return std::string(info.param.first); });

// Other code in the host may set libxml2's process-wide limit either way;
// the readers above the DOM rely on 256.
TEST_F(Loading, DepthLimitIsTheDomsOwnWhateverLibxmlIsSetTo) {
  // One setting below the DOM's limit, one equal to it and one far above it.
  for (unsigned libxmlDepth : {16u, 256u, 1u << 30}) {
    SCOPED_TRACE(testing::Message() << "xmlParserMaxDepth " << libxmlDepth);
    LibxmlMaxDepth setting(libxmlDepth);
    HRESULT hr = E_FAIL;
    // Depth 256 has to load even with libxml2 set to 16, and 257 has to fail even with it set to
    // 2^30.
    Load(Nested(256), &hr);
    EXPECT_EQ(hr, S_OK);
    Ptr<IXMLDOMDocument2> document = Load(Nested(257), &hr);
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(static_cast<std::uint32_t>(ParseErrorOf(document.get()).code), 0xC00CE001u);
  }
}

// Attributes(2) gives " a0='' a1=''"; the leading space lets it follow a tag name directly. The
// value goes in unescaped between single quotes, so it must not contain a single quote.
std::string Attributes(int count, const char* name = "a", const std::string& value = "") {
  std::string attributes;
  for (int i = 0; i < count; ++i) attributes += " " + std::string(name) + std::to_string(i) + "='" + value + "'";
  return attributes;
}

// Numbering from first keeps prefixes distinct: Declarations(64, 64) declares p64 to p127 and so
// adds to an outer element's p0 to p63 instead of redeclaring them.
std::string Declarations(int count, int first = 0) {
  std::string declarations;
  for (int i = first; i < first + count; ++i) declarations += " xmlns:p" + std::to_string(i) + "='u'";
  return declarations;
}

// What stands at a limit loads, and only attributes and declarations of
// start tags count: not what merely looks like them, not the declarations
// of elements already closed. One past each limit is in the reasons' table.
TEST_F(Loading, LimitsCountOnlyTheStartTagsAttributesAndDeclarationsInScope) {
  // In the closed elements' row 256 declarations are written, but no more than 64 + 64 are in
  // scope at once. The xmlns lookalikes make 190 + 1 + 60 + 3 = 254 attributes beside 64
  // declarations, which loads only if the two are counted apart. With values of 300 characters,
  // 256 attributes take over 76000 bytes, so that start tag spans two 64 KiB pieces.
  const std::pair<const char*, std::string> kDocuments[] = {
      {"256 attributes", "<r" + Attributes(256) + "/>"},
      {"256 attributes across pieces", "<r" + Attributes(256, "a", std::string(300, 'v')) + "/>"},
      {"256 attributes in UTF-16", "\xFF\xFE" + Utf16Bytes(Utf16("<r" + Attributes(256) + "/>"), false)},
      {"64 declarations", "<r" + Declarations(64) + "/>"},
      {"128 declarations in scope", "<r" + Declarations(64) + "><a" + Declarations(64, 64) + "/></r>"},
      {"declarations of closed elements",
       "<r" + Declarations(64) + "><a" + Declarations(64, 64) + "/><b" + Declarations(64, 64) + "></b><c" +
           Declarations(64, 64) + "/></r>"},
      {"names that only begin like xmlns", "<r" + Declarations(64) + Attributes(190, "xmlns") + " xmlnsx='1'" +
                                               Attributes(60, "xmlns-") + " xml:lang='en' xmln='2' x='3'/>"},
      {"'=', '>' and quotes in values", "<r" + Attributes(256, "a", "x=\"y>z\"") + "/>"},
      {"markup in comments, sections, instructions and text",
       "<r><!-- <a" + Attributes(300) + "> --><![CDATA[<b" + Attributes(300) + ">]]><?pi <c" + Attributes(300) +
           "> ?>&lt;d" + Attributes(300) + "&gt; x=y</r>"},
  };
  for (const auto& [name, xml] : kDocuments) {
    SCOPED_TRACE(name);
    HRESULT hr = E_FAIL;
    Ptr<IXMLDOMDocument2> document = Load(xml, &hr);
    EXPECT_EQ(hr, S_OK) << ParseErrorOf(document.get()).reason;
  }
}

// Comments and instructions end only at their own closing marks, wherever
// the DOM's 64 KiB pieces cut them: a tag inside one is not counted, and
// the start tag after it is, so its one attribute too many fails the load.
TEST_F(Loading, CommentsAndInstructionsEndAtTheirMarksInAnyPieces) {
  const std::string kHead = "<?xml version='1.0'?>\n<r>";
  // Each holds near misses of its closing mark, such as "- >" or "? >", and then a tag with 300
  // attributes. Ending the construct too early would count that tag and refuse the document.
  const std::string kEnds[] = {"<!-- -> - > <a" + Attributes(300) + "> ->-->",
                               "<?pi ? > b> <c" + Attributes(300) + "> ?>"};
  for (const std::string& end : kEnds) {
    // Pieces cut the document a few bytes before, in and after the mark.
    for (std::size_t cut = 0; cut < 8; ++cut) {
      SCOPED_TRACE(end.substr(0, 4) + " cut " + std::to_string(cut));
      // Makes everything up to the closing mark 64 KiB plus cut bytes long. With cut 0 the mark
      // ends the first piece; with cut 2 its last two characters fall into the second.
      std::string text(64 * 1024 - kHead.size() - end.size() + cut, 't');
      // The two counts catch opposite mistakes: 256 would fail if the construct were taken to end
      // early, and 257 would load if its end were missed.
      for (int attributes : {256, 257}) {
        HRESULT hr = E_FAIL;
        Ptr<IXMLDOMDocument2> document =
            Load(kHead + text + end + "<x" + Attributes(attributes) + "/></r>", &hr);
        EXPECT_EQ(hr, attributes == 256 ? S_OK : S_FALSE) << ParseErrorOf(document.get()).reason;
      }
    }
  }
}

void ThrowRuntimeError() { throw std::runtime_error("the host's stream broke"); }
void ThrowBadAlloc() { throw std::bad_alloc(); }
// An int is not derived from std::exception, so a handler for that type alone would let it
// through, and there is no message to report.
void ThrowAnInt() { throw 42; }

// A COM method must not throw; when a host's Read does, the exception goes
// no further than load, which fails as a failed read, or answers
// E_OUTOFMEMORY for std::bad_alloc, and keeps no reference to the stream.
TEST_F(Loading, ThrowingReadFailsTheLoadAndReleasesTheStream) {
  const std::string kDocument = "<r>" + std::string(200000, 'x') + "</r>";
  struct Case {
    void (*raise)();
    HRESULT hr;
    HRESULT code;
    const char* reason;
  };
  const Case kCases[] = {
      {&ThrowRuntimeError, S_FALSE, E_UNEXPECTED,
       "the stream could not be read (Read threw an exception: the host's stream broke)"},
      {&ThrowAnInt, S_FALSE, E_UNEXPECTED, "the stream could not be read (Read threw an exception)"},
      {&ThrowBadAlloc, E_OUTOFMEMORY, E_OUTOFMEMORY, "out of memory"},
  };
  for (const Case& c : kCases) {
    // The second point lies beyond the first 64 KiB, so the exception arrives when parsing can
    // already be under way.
    for (std::size_t failAt : {std::size_t{0}, std::size_t{100000}}) {
      SCOPED_TRACE(testing::Message() << c.reason << ", after " << failAt << " bytes");
      TrickleStream stream(kDocument, 4096, failAt, S_OK, c.raise);
      Ptr<IXMLDOMDocument2> document = Load("<old/>");
      // Only std::bad_alloc turns into a failure code. The other exceptions end like any failed
      // read, with S_FALSE and the details in the parse error.
      EXPECT_EQ(LoadStream(document.get(), &stream), c.hr);
      EXPECT_EQ(RootText(document.get()), "(no root)");
      ParseErrorInfo error = ParseErrorOf(document.get());
      EXPECT_EQ(error.code, c.code);
      EXPECT_EQ(error.reason, c.reason);
      EXPECT_EQ(stream.refs(), 1u);
    }
  }
}

// loadXML's text is UTF-16 too, and as strictly read.
TEST_F(Loading, LoadXmlRefusesLoneSurrogatesWhereverTheyStand) {
  // Offsets are in bytes, two for each UTF-16 unit: "<r/>" is 4 units, so the surrogate after it
  // is at 8. A byte order mark counts as well: with "<!--" it makes 5 units, hence 10.
  const std::pair<std::u16string, const char*> kTexts[] = {
      {u"<r/>\xD800", "the document is not valid UTF-16: lone surrogate 0xD800 at offset 8"},
      {u"<r>\xDC00</r>", "the document is not valid UTF-16: lone surrogate 0xDC00 at offset 6"},
      {u"\xFEFF<!--\xD800x--><r/>", "the document is not valid UTF-16: lone surrogate 0xD800 at offset 10"},
  };
  Ptr<IXMLDOMDocument2> document = NewDocument();
  for (const auto& [text, reason] : kTexts) {
    SCOPED_TRACE(reason);
    Bstr xml(text);
    VARIANT_BOOL loaded = VARIANT_TRUE;
    EXPECT_EQ(document->loadXML(xml.get(), &loaded), S_FALSE);
    ParseErrorInfo error = ParseErrorOf(document.get());
    EXPECT_EQ(static_cast<std::uint32_t>(error.code), 0xC00CE009u);
    EXPECT_EQ(error.reason, reason);
  }
}

// A reader opening a FIFO is visible to a writer that opens it without
// blocking; an entity that names one would also block the load.
TEST_F(Loading, ExternalEntityIsNeverOpened) {
  // The process id keeps test processes that run at the same time from sharing one FIFO.
  std::filesystem::path fifo = std::filesystem::temp_directory_path() /
                               ("qo_dom_fifo_" + std::to_string(getpid()));
  // mkfifo fails if the path exists, so anything left under this name has to go first.
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string uri = "file://" + fifo.string();
  for (const std::string& xml : {"<!DOCTYPE r [<!ENTITY x SYSTEM '" + uri + "'>]><r>&x;</r>",
                                 "<!DOCTYPE r SYSTEM '" + uri + "'><r/>"}) {
    // Runs on its own thread because opening a FIFO for reading blocks until a writer comes, which
    // would hang the test. COM is set up per thread, so this one needs its own ComScope.
    std::future<HRESULT> load = std::async(std::launch::async, [&xml] {
      qo_test::ComScope com;
      HRESULT hr = E_FAIL;
      Load(xml, &hr);
      return hr;
    });
    bool finished =
        load.wait_for(qo_test::TimeLimit(std::chrono::seconds(2))) == std::future_status::ready;
    // A non-blocking open for writing fails while no reader has the FIFO open, so -1 is the good
    // result here.
    int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_EQ(writer, -1) << "the parser opened the file";
    // If the parser is waiting on the FIFO, opening and closing the writing end gives it an end of
    // file, so load.get() below can return instead of hanging.
    if (writer >= 0) close(writer);
    EXPECT_TRUE(finished);
    // Waits for the thread, which uses xml by reference, before the loop moves on to the next
    // document.
    EXPECT_EQ(load.get(), S_FALSE);
  }
  std::filesystem::remove(fifo);
}

}  // namespace
}  // namespace dom_test
