// The tree that a load builds: names, kinds, values, white space, merged
// text, sections, comments, instructions and namespace declarations.
#include <ostream>

#include "dom_fixture.h"

namespace dom_test {
namespace {

const std::string kXmlns = " {http://www.w3.org/2000/xmlns/}";
const std::string kXmlNs = " {http://www.w3.org/XML/1998/namespace}";

struct TreeCase {
  const char* name;
  std::string xml;
  std::string walk;
  bool preserveWhiteSpace = false;
};

void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.name; }

class TreeShape : public DomTestWithParam<TreeCase> {};

TEST_P(TreeShape, WalkMatches) {
  HRESULT hr = E_FAIL;
  Ptr<IXMLDOMDocument2> document = Load(GetParam().xml, &hr, nullptr, GetParam().preserveWhiteSpace);
  ASSERT_EQ(hr, S_OK) << ParseErrorOf(document.get()).reason;
  EXPECT_EQ(Walk(document.get()), GetParam().walk);
}

// Elements at both limits of a start tag, whose maps hold empty, short,
// non-ASCII and long values, between texts: each map, name and value must
// come back whole and in order, whatever arena block it landed in.
TreeCase FullMaps() {
  TreeCase full{"FullMapsKeepEveryNameAndValue", "<r>", "#document\n  <r>\n"};
  const std::string kValues[] = {"", "v", "\xC3\xA9\xE2\x82\xAC", std::string(40, 'w')};
  // Longer than the arena's blocks: its own block.
  const std::string kLong(300000, 'x');
  for (int e = 0; e < 3; ++e) {
    std::string tag = "<e";
    std::string line = "    <e";
    for (int i = 0; i < 64; ++i) {
      std::string prefix = "p" + std::to_string(i);
      tag += " xmlns:" + prefix + "='u" + std::to_string(e) + "'";
      line += " xmlns:" + prefix + kXmlns + "=\"u" + std::to_string(e) + "\"";
    }
    for (int i = 0; i < 256; ++i) {
      const std::string& value = i == 100 + e ? kLong : kValues[(i + e) % 4];
      tag += " a" + std::to_string(i) + "='" + value + "'";
      line += " a" + std::to_string(i) + "=\"" + value + "\"";
    }
    full.xml += tag + "/>t" + std::to_string(e);
    full.walk += line + ">\n    T\"t" + std::to_string(e) + "\"\n";
  }
  full.xml += "</r>";
  return full;
}

// Blanks are recognised in blocks of 4, 8 and 16 bytes that overlap at the
// end: runs of blanks of every length up to more than two blocks are
// dropped, and one that holds a single other byte anywhere is kept whole.
TreeCase BlankRuns() {
  TreeCase runs{"BlankRunsOfEveryLength", "<r>", "#document\n  <r>\n"};
  const char kBlanks[] = {' ', '\t', '\n'};
  for (std::size_t length = 1; length <= 40; ++length) {
    std::string blank;
    for (std::size_t i = 0; i < length; ++i) blank += kBlanks[i % 3];
    runs.xml += "<b>" + blank + "</b>";
    runs.walk += "    <b>\n";
    for (std::size_t at = 0; at < length; ++at) {
      std::string text = blank;
      text[at] = 'x';
      runs.xml += "<t>" + text + "</t>";
      runs.walk += "    <t>\n      T\"" + text + "\"\n";
    }
  }
  runs.xml += "</r>";
  return runs;
}

// A declaration's value shares the text of its URI's name, unless the URI is
// too long for a node's own length.
TreeCase LongNamespace() {
  const std::string uri = "urn:" + std::string(70000, 'u');
  return {"LongNamespaceUriIsKeptWhole", "<r xmlns='" + uri + "'><e xmlns:p='" + uri + "'/></r>",
          "#document\n  <r {" + uri + "} xmlns" + kXmlns + "=\"" + uri + "\">\n    <e {" + uri + "} xmlns:p" +
              kXmlns + "=\"" + uri + "\">\n"};
}

const TreeCase kTreeCases[] = {
    FullMaps(),
    BlankRuns(),
    LongNamespace(),
    {"NamesAndNamespaces",
     R"(<a:root xmlns:a="urn:a" xmlns="urn:d" x="1" a:y="2"><child/><a:leaf>v</a:leaf></a:root>)",
     "#document\n"
     "  <a:root {urn:a} xmlns:a" + kXmlns + "=\"urn:a\" xmlns" + kXmlns + "=\"urn:d\" x=\"1\" a:y {urn:a}=\"2\">\n"
     "    <child {urn:d}>\n"
     "    <a:leaf {urn:a}>\n"
     "      T\"v\"\n"},
    {"DeclarationsComeFirstInTheMap",
     R"(<r b="1" xmlns:p="urn:p" p:c="2" xmlns="urn:d"/>)",
     "#document\n"
     "  <r {urn:d} xmlns:p" + kXmlns + "=\"urn:p\" xmlns" + kXmlns + "=\"urn:d\" b=\"1\" p:c {urn:p}=\"2\">\n"},
    {"UndeclaredDefaultNamespace",
     R"(<r xmlns="urn:d"><e xmlns=""/></r>)",
     "#document\n"
     "  <r {urn:d} xmlns" + kXmlns + "=\"urn:d\">\n"
     "    <e xmlns" + kXmlns + "=\"\">\n"},
    {"WhiteSpaceOnlyTextIsDropped",
     "<r>\n  <a> x </a>\t<b> \r\n </b>\r\n</r>",
     "#document\n"
     "  <r>\n"
     "    <a>\n"
     "      T\" x \"\n"
     "    <b>\n"},
    {"XmlSpaceNests",
     R"(<r><p xml:space="preserve"> <q> </q><d xml:space="default"> <e> </e></d></p> </r>)",
     "#document\n"
     "  <r>\n"
     "    <p xml:space" + kXmlNs + "=\"preserve\">\n"
     "      T\" \"\n"
     "      <q>\n"
     "        T\" \"\n"
     "      <d xml:space" + kXmlNs + "=\"default\">\n"
     "        <e>\n"},
    {"PreserveWhiteSpaceKeepsEverything",
     "<r>\n <a/> </r>",
     "#document\n"
     "  <r>\n"
     "    T\"\n \"\n"
     "    <a>\n"
     "    T\" \"\n",
     true},
    {"ReferencesMergeIntoOneText",
     "<r>a&amp;b&#65;&#x42;&lt;c&gt;&quot;&apos;d \xC3\xA9</r>",
     "#document\n"
     "  <r>\n"
     "    T\"a&bAB<c>\"'d \xC3\xA9\"\n"},
    {"AttributeValuesAreReplacedAndNormalised",
     "<r v=\"&amp;&#38;&lt;x&#x9;y\" w=\"a\nb\tc\"/>",
     "#document\n"
     "  <r v=\"&&<x\ty\" w=\"a b c\">\n"},
    {"CommentsSplitText",
     "<r>a<!--c-->b</r>",
     "#document\n"
     "  <r>\n"
     "    T\"a\"\n"
     "    #\"c\"\n"
     "    T\"b\"\n"},
    {"CdataSectionsAreNodesOfTheirOwn",
     "<r>x<![CDATA[ ]]>y<![CDATA[<&>]]><![CDATA[]]><![CDATA[z]]></r>",
     "#document\n"
     "  <r>\n"
     "    T\"x\"\n"
     "    C\" \"\n"
     "    T\"y\"\n"
     "    C\"<&>\"\n"
     "    C\"\"\n"
     "    C\"z\"\n"},
    {"CommentsAndInstructionsAtEveryLevel",
     "<?xml version=\"1.0\"?>\n<!--c1-->\n<?pi some data?>\n<r><!--c2--><?t?></r>\n<!--c3-->",
     "#document\n"
     "  #\"c1\"\n"
     "  ?pi\"some data\"\n"
     "  <r>\n"
     "    #\"c2\"\n"
     "    ?t\"\"\n"
     "  #\"c3\"\n"},
    // libxml2 warns about these namespace names; warnings do not stop a load.
    {"NamespaceWarningsAreIgnored",
     R"(<r xmlns="https://example.com/a b" xmlns:p="relative"/>)",
     "#document\n"
     "  <r {https://example.com/a b} xmlns" + kXmlns + "=\"https://example.com/a b\" xmlns:p" + kXmlns +
         "=\"relative\">\n"},
};

INSTANTIATE_TEST_SUITE_P(Dom, TreeShape, testing::ValuesIn(kTreeCases),
                         [](const testing::TestParamInfo<TreeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace dom_test
