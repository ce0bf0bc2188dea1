// Line ends in CDATA sections: each CR LF and each lone CR reads as one LF,
// as in all other text, wherever the section and the line end fall among
// the pieces that the stream and the parser cut; a character reference to
// CR in text keeps its CR.
#include "dom_fixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace dom_test {
namespace {

// The parser is fed the stream in chunks of this size.
constexpr std::size_t kChunk = 64 * 1024;

struct LineEnds {
  const char* name;
  std::string body;  // the content of the root element
  std::string tree;  // the root's children, as Walk shows them
};

void PrintTo(const LineEnds& c, std::ostream* out) { *out << c.name; }

std::string Document(const std::string& body) { return "<r>" + body + "</r>"; }

std::string Expected(const std::string& children) { return "#document\n  <r>\n" + children; }

// A case whose body begins at byte `at` of the document, after a comment.
LineEnds At(const char* name, std::size_t at, const std::string& body, const std::string& tree) {
  std::string fill(at - std::string("<r><!---->").size(), 'p');
  return {name, "<!--" + fill + "-->" + body, "    #\"" + fill + "\"\n" + tree};
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const LineEnds kCases[] = {
    {"CrLf", "<![CDATA[a\r\nb]]>", "    C\"a\nb\"\n"},
    {"LoneCr", "<![CDATA[a\rb]]>", "    C\"a\nb\"\n"},
    {"CrCrLf", "<![CDATA[a\r\r\nb]]>", "    C\"a\n\nb\"\n"},
    {"LfCr", "<![CDATA[a\n\rb]]>", "    C\"a\n\nb\"\n"},
    {"CrLfAtTheStart", "<![CDATA[\r\nab]]>", "    C\"\nab\"\n"},
    {"CrAtTheStart", "<![CDATA[\rab]]>", "    C\"\nab\"\n"},
    {"CrLfAtTheEnd", "<![CDATA[ab\r\n]]>", "    C\"ab\n\"\n"},
    {"CrAtTheEnd", "<![CDATA[ab\r]]>", "    C\"ab\n\"\n"},
    {"OnlyCrLf", "<![CDATA[\r\n]]>", "    C\"\n\"\n"},
    // The CR that ends one section and the LF that begins the next are two
    // line ends.
    {"CrThenLfInTheNextSection", "<![CDATA[x\r]]><![CDATA[\ny]]>", "    C\"x\n\"\n    C\"\ny\"\n"},
    {"CharacterReferenceInText", "a&#13;b&#13;&#10;c", "    T\"a\rb\r\nc\"\n"},
    {"CharacterReferenceBesideASection", "a&#13;<![CDATA[\r]]>&#13;b", "    T\"a\r\"\n    C\"\n\"\n    T\"\rb\"\n"},
    // Across the first chunk's end: the pair, a lone CR before the
    // section's end, and the section's end after a CR.
    At("CrLfAcrossChunks", kChunk - 11, "<![CDATA[a\r\nb]]>", "    C\"a\nb\"\n"),
    At("CrLastOfChunkThenSectionEnds", kChunk - 11, "<![CDATA[a\r]]><![CDATA[\nb]]>",
       "    C\"a\n\"\n    C\"\nb\"\n"),
    At("CrLfAfterTheChunkEnds", kChunk - 9, "<![CDATA[\r\n]]>", "    C\"\n\"\n"),
    // A section across the chunks, which the parser hands over in pieces of
    // its own, some of them between a CR and its LF.
    At("LongSectionAcrossChunks", kChunk - 3000, "<![CDATA[" + Repeat("abcde\r\n", 2000) + "]]><![CDATA[\r]]>",
       "    C\"" + Repeat("abcde\n", 2000) + "\"\n    C\"\n\"\n"),
};

class CdataLineEnds : public DomTestWithParam<LineEnds> {};

TEST_P(CdataLineEnds, ReadAsLf) {
  const LineEnds& c = GetParam();
  std::string document = Document(c.body);
  std::string expected = Expected(c.tree);
  {
    SCOPED_TRACE("memory stream");
    HRESULT hr = E_FAIL;
    Ptr<IXMLDOMDocument2> loaded = Load(document, &hr);
    ASSERT_EQ(hr, S_OK) << ParseErrorOf(loaded.get()).reason;
    EXPECT_EQ(Walk(loaded.get()), expected);
  }
  for (ULONG piece : {1u, 4093u}) {
    SCOPED_TRACE(piece);
    TrickleStream stream(document, piece);
    Ptr<IXMLDOMDocument2> loaded = NewDocument();
    ASSERT_EQ(LoadStream(loaded.get(), &stream), S_OK) << ParseErrorOf(loaded.get()).reason;
    EXPECT_EQ(Walk(loaded.get()), expected);
  }
  {
    SCOPED_TRACE("loadXML");
    Bstr text(Utf16(document));
    Ptr<IXMLDOMDocument2> loaded = NewDocument();
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(loaded->loadXML(text.get(), &ok), S_OK) << ParseErrorOf(loaded.get()).reason;
    EXPECT_EQ(Walk(loaded.get()), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Sections, CdataLineEnds, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LineEnds>& info) { return std::string(info.param.name); });

// The CDATA node's own text, through both of its accessors.
TEST_F(DomTest, CdataNodeValueAndTextHaveLf) {
  Ptr<IXMLDOMDocument2> document = Load(Document("<![CDATA[a\r\nb\rc]]>"));
  Ptr<IXMLDOMElement> root;
  ASSERT_EQ(document->get_documentElement(root.put()), S_OK);
  Ptr<IXMLDOMNode> section;
  ASSERT_EQ(root->get_firstChild(section.put()), S_OK);
  VARIANT value;
  VariantInit(&value);
  ASSERT_EQ(section->get_nodeValue(&value), S_OK);
  ASSERT_EQ(value.vt, VT_BSTR);
  EXPECT_EQ(Utf8({value.bstrVal, SysStringLen(value.bstrVal)}), "a\nb\nc");
  VariantClear(&value);
  EXPECT_EQ(TextOf(section.get()), "a\nb\nc");
}

}  // namespace
}  // namespace dom_test
