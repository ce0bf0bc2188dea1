// The tree that a load builds: names, kinds, values, white space, merged
// text, sections, comments, instructions and namespace declarations.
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

class TreeShape : public DomTestWithParam<TreeCase> {};

TEST_P(TreeShape, WalkMatches) {
  HRESULT hr = E_FAIL;
  Ptr<IXMLDOMDocument2> document = Load(GetParam().xml, &hr, nullptr, GetParam().preserveWhiteSpace);
  ASSERT_EQ(hr, S_OK) << ParseErrorOf(document.get()).reason;
  EXPECT_EQ(Walk(document.get()), GetParam().walk);
}

const TreeCase kTreeCases[] = {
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

struct BrokenCase {
  const char* name;
  std::string xml;
  const char* reason;  // text that the reason contains, or null
  std::uint32_t code = 0;  // the error code, when it is checked
};

class NotLoaded : public DomTestWithParam<BrokenCase> {};

TEST_P(NotLoaded, ReportsTheFirstError) {
  HRESULT hr = S_OK;
  VARIANT_BOOL loaded = VARIANT_TRUE;
  Ptr<IXMLDOMDocument2> document = Load(GetParam().xml, &hr, &loaded);
  EXPECT_EQ(hr, S_FALSE);
  EXPECT_EQ(loaded, VARIANT_FALSE);
  Ptr<IXMLDOMElement> root;
  EXPECT_EQ(document->get_documentElement(root.put()), S_FALSE);
  EXPECT_FALSE(root);
  ParseErrorInfo error = ParseErrorOf(document.get());
  EXPECT_LT(error.code, 0);
  EXPECT_EQ(static_cast<std::uint32_t>(error.code) & 0xFFFFF000u, 0xC00CE000u);
  EXPECT_FALSE(error.reason.empty());
  EXPECT_NE(error.reason.back(), '\n');
  if (GetParam().code != 0) {
    EXPECT_EQ(static_cast<std::uint32_t>(error.code), GetParam().code);
  }
  if (GetParam().reason != nullptr) {
    EXPECT_NE(error.reason.find(GetParam().reason), std::string::npos) << error.reason;
  }
}

const BrokenCase kBrokenCases[] = {
    {"UndeclaredElementPrefix", "<r><p:e/></r>", "Namespace prefix p"},
    {"UndeclaredAttributePrefix", "<r p:a='1'/>", "Namespace prefix p"},
    {"DuplicateAttribute", "<r a='1' a='2'/>", "redefined"},
    {"DuplicateNamespacedAttribute", "<r xmlns:p='u' xmlns:q='u' p:a='1' q:a='2'/>", "redefined"},
    {"MismatchedTags", "<r><a></b></r>", "mismatch"},
    {"Empty", "", nullptr},
    {"OnlyAComment", "<!--c-->", nullptr},
    {"Unclosed", "<r><a>", nullptr},
    {"TrailingContent", "<r/><s/>", nullptr},
    {"UndefinedEntity", "<r>&nbsp;</r>", "nbsp"},
    {"Doctype", "<!DOCTYPE r><r/>", "DTD is prohibited.", 0xC00CE06Fu},
    {"DoctypeWithInternalSubset", "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>", "DTD is prohibited.", 0xC00CE06Fu},
    {"NamespaceError", "<r><p:e/></r>", nullptr, 0xC00CE0C9u},
};

INSTANTIATE_TEST_SUITE_P(Dom, NotLoaded, testing::ValuesIn(kBrokenCases),
                         [](const testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

}  // namespace
}  // namespace dom_test
