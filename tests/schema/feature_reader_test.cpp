// ReadFeature, ReadOption and ReadScoredProperty, with the name rule that
// they share with ReadProperty and ReadParameterInit.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qo_test_com.h"
#include "qo_test_records.h"
#include "schema/element_readers.h"
#include "ticket/ticket_steps.h"

namespace {

using qo_test::IntegerValue;
using qo_test::Names;
using qo_test::ReadFirst;
using qo_test::Text;
using qo_test::TextValue;

// The top bit is set, so FAILED() holds for this code; the literal is unsigned and needs the cast
// to the signed HRESULT.
constexpr HRESULT kFailure = static_cast<HRESULT>(0x8004D00Bu);

// Members are destroyed in reverse order, so the failpoints are disarmed before COM is
// uninitialised, even when an ASSERT leaves a test early.
class ElementReaders : public testing::Test {
 protected:
  qo_test::ComScope com_;
  qo_test::FailpointScope failpoints_;

  // Calls are counted from arming, so a test parses its document first and arms just before the
  // read; otherwise the nth call could fall in the parsing.
  static void Arm(QoFailOp op, unsigned long nth, bool errorInfo = false) {
    qo_test::ArmFailure(op, kFailure, nth, errorInfo);
  }
};

// Reads one element with the reader of its kind and gives the names that
// were appended.
struct NamedReader {
  // The record type is erased here: the readers fill vectors of different records, and a table can
  // hold them together only because `read` hands back plain names.
  const char* element;
  bool nameRequired;
  std::function<int(IXMLDOMNode*, std::vector<std::basic_string<WCHAR>>&)> read;
};

// The lambda keeps its own copy of the reader, so it stays callable after this function returns.
// Each call reads into a new list.
template <class Record>
NamedReader Named(const char* element, bool nameRequired, qo_test::Reader<Record> reader) {
  return {element, nameRequired,
          [reader](IXMLDOMNode* node, std::vector<std::basic_string<WCHAR>>& names) {
            std::vector<Record> list;
            int result = reader(node, list);
            // This assignment replaces what the caller's vector held. A row that appends nothing
            // therefore leaves it empty, and no name of the previous row can pass for a result.
            names = Names(list);
            return result;
          }};
}

// Only the option has `nameRequired` false; it is the one kind that is kept when its name
// attribute is absent.
std::vector<NamedReader> NamedReaders() {
  return {
      Named<SchemaProperty>("psf:Property", true, &qoptpc::ReadProperty),
      Named<SchemaFeature>("psf:Feature", true, &qoptpc::ReadFeature),
      Named<SchemaScoredProperty>("psf:ScoredProperty", true, &qoptpc::ReadScoredProperty),
      Named<SchemaParameterInit>("psf:ParameterInit", true, &qoptpc::ReadParameterInit),
      Named<SchemaOption>("psf:Option", false, &qoptpc::ReadOption),
  };
}

// Runs every attribute row against every reader. The attribute must be written exactly `name`:
// another letter case or a prefix counts as absent, while an empty value counts as present.
TEST_F(ElementReaders, NameAttributeIsRequiredExceptByOptions) {
  struct Case {
    const char* attributes;
    bool hasName;
    std::basic_string<WCHAR> name;
  };
  const Case cases[] = {
      {"", false, WSTR("")},
      {" other=\"x\"", false, WSTR("")},
      {" Name=\"x\"", false, WSTR("")},
      {" psf:name=\"x\"", false, WSTR("")},
      {" name=\"\"", true, WSTR("")},
      {" other=\"x\" name=\"N\"", true, WSTR("N")},
  };
  for (const auto& reader : NamedReaders()) {
    SCOPED_TRACE(reader.element);
    std::vector<std::basic_string<WCHAR>> names;
    // A null node is a quiet miss: the result is 0 and nothing is appended.
    EXPECT_EQ(reader.read(nullptr, names), 0);
    EXPECT_TRUE(names.empty());
    for (const auto& c : cases) {
      SCOPED_TRACE(c.attributes);
      std::string body = std::string("<") + reader.element + c.attributes +
                         "><psf:Value>1</psf:Value></" + reader.element + ">";
      qo_test::IXMLDOMNodePtr node = qo_test::FirstElement(body);
      ASSERT_TRUE(node);
      // The result is 1 for an appended record and 0 for a dropped one. With ` Name="x"`, for
      // example, psf:Feature gives 0 and no record, but psf:Option gives 1 and a record with an
      // empty name; with `name=""` all five give 1.
      bool appended = c.hasName || !reader.nameRequired;
      EXPECT_EQ(reader.read(node, names), appended ? 1 : 0);
      EXPECT_EQ(names, appended ? std::vector<std::basic_string<WCHAR>>{c.name}
                                : std::vector<std::basic_string<WCHAR>>{});
    }
  }
}

// Only direct children count. Option C sits inside the nested feature Inner, so it must not
// surface among F's options, and Inner itself is passed over like the comment, the value, the
// scored property, the reference and the text.
TEST_F(ElementReaders, FeatureTakesOnlyItsPropertiesAndOptions) {
  auto outcome = ReadFirst<SchemaFeature>(
      &qoptpc::ReadFeature,
      "<psf:Feature name=\"F\"><psf:Option name=\"A\"/><psf:Property name=\"P\"/>"
      "<psf:Option name=\"B\"/><psf:Feature name=\"Inner\"><psf:Option name=\"C\"/></psf:Feature>"
      "<!--comment--><psf:Value>v</psf:Value><psf:ScoredProperty name=\"S\"/>"
      "<psf:ParameterRef name=\"R\"/>text</psf:Feature>");
  EXPECT_EQ(outcome.result, 1);
  ASSERT_EQ(outcome.list.size(), 1u);
  const SchemaFeature& feature = outcome.list[0];
  EXPECT_EQ(Names(feature.properties), std::vector<std::basic_string<WCHAR>>{WSTR("P")});
  EXPECT_EQ(Names(feature.options), (std::vector<std::basic_string<WCHAR>>{WSTR("A"), WSTR("B")}));
  // S stands beside option A in the document, not inside it, so A must not pick it up.
  EXPECT_TRUE(feature.options[0].scoredProperties.empty());
}

// The whole written name is compared without regard to letter case, prefix included: PSF:OPTION is
// taken as an option, but o:Option is not, so B is missing from the result. Q belongs to the
// feature and P to option A, which shows that the rule holds at both levels.
TEST_F(ElementReaders, ChildNamesIgnoreCaseButNotThePrefix) {
  auto outcome = ReadFirst<SchemaFeature>(
      &qoptpc::ReadFeature,
      "<psf:Feature name=\"F\"><PSF:OPTION" QO_PSF_AS("PSF") " name=\"A\">"
      "<psf:scoredproperty name=\"S\"/><Psf:property" QO_PSF_AS("Psf") " name=\"P\"/></PSF:OPTION>"
      "<o:Option" QO_PSF_AS("o") " name=\"B\"/><psf:PROPERTY name=\"Q\"/></psf:Feature>");
  ASSERT_EQ(outcome.list.size(), 1u);
  const SchemaFeature& feature = outcome.list[0];
  EXPECT_EQ(Names(feature.properties), std::vector<std::basic_string<WCHAR>>{WSTR("Q")});
  ASSERT_EQ(Names(feature.options), std::vector<std::basic_string<WCHAR>>{WSTR("A")});
  EXPECT_EQ(Names(feature.options[0].scoredProperties),
            std::vector<std::basic_string<WCHAR>>{WSTR("S")});
  EXPECT_EQ(Names(feature.options[0].properties), std::vector<std::basic_string<WCHAR>>{WSTR("P")});
}

// The two kinds are interleaved in the document and end up in two lists, each in document order.
// The nested option is ignored, and the scored property without a name is dropped between S2 and
// S3 without ending the walk.
TEST_F(ElementReaders, OptionKeepsEachKindInItsOwnOrder) {
  auto outcome = ReadFirst<SchemaOption>(
      &qoptpc::ReadOption,
      "<psf:Option><psf:ScoredProperty name=\"S1\"/><psf:Property name=\"P1\"/>"
      "<psf:ScoredProperty name=\"S2\"/><psf:Option name=\"Inner\"/><psf:Property name=\"P2\"/>"
      "<psf:ScoredProperty><psf:Value>1</psf:Value></psf:ScoredProperty>"
      "<psf:ScoredProperty name=\"S3\"><psf:ParameterRef name=\"psk:R\"/></psf:ScoredProperty>"
      "<psf:Value>v</psf:Value></psf:Option>");
  EXPECT_EQ(outcome.result, 1);
  ASSERT_EQ(outcome.list.size(), 1u);
  const SchemaOption& option = outcome.list[0];
  // This option has no name attribute and is still kept, with an empty name.
  EXPECT_EQ(Text(option.name), WSTR(""));
  EXPECT_EQ(option.constraint, OptionConstraint::None);
  EXPECT_EQ(Names(option.scoredProperties),
            (std::vector<std::basic_string<WCHAR>>{WSTR("S1"), WSTR("S2"), WSTR("S3")}));
  EXPECT_EQ(Names(option.properties),
            (std::vector<std::basic_string<WCHAR>>{WSTR("P1"), WSTR("P2")}));
  // A scored property whose value is a parameter reference has the default.
  qo_test::ExpectValue(option.scoredProperties[2].value, TextValue(WSTR("")));
}

// Anything but the three exact psk: keywords falls back to None, so a misspelt keyword gives the
// same result as psk:None or no attribute. The attribute's own name is case-sensitive too: `
// Constrained=` is not found.
TEST_F(ElementReaders, ConstrainedKeywordsAreComparedExactly) {
  struct Case {
    const char* attribute;
    OptionConstraint constraint;
  };
  const Case cases[] = {
      {"", OptionConstraint::None},
      {" constrained=\"\"", OptionConstraint::None},
      {" constrained=\"psk:None\"", OptionConstraint::None},
      {" constrained=\"psk:PrintTicketSettings\"", OptionConstraint::PrintTicketSettings},
      {" constrained=\"psk:AdminSettings\"", OptionConstraint::AdminSettings},
      {" constrained=\"psk:DeviceSettings\"", OptionConstraint::DeviceSettings},
      {" constrained=\"psk:adminsettings\"", OptionConstraint::None},
      {" constrained=\"AdminSettings\"", OptionConstraint::None},
      {" Constrained=\"psk:AdminSettings\"", OptionConstraint::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attribute);
    auto outcome = ReadFirst<SchemaOption>(
        &qoptpc::ReadOption, std::string("<psf:Option name=\"O\"") + c.attribute + "/>");
    ASSERT_EQ(outcome.list.size(), 1u);
    EXPECT_EQ(outcome.list[0].constraint, c.constraint);
  }
}

// The second scored property's value element exists, but its text cannot be
// read: that scored property is lost, its option is not.
TEST_F(ElementReaders, UnreadableScoredValueCostsOnlyThatScoredProperty) {
  qo_test::IXMLDOMNodePtr node = qo_test::FirstElement(
      "<psf:Option name=\"O\"><psf:ScoredProperty name=\"S1\"><psf:Value xsi:type=\"xsd:integer\">"
      "1</psf:Value></psf:ScoredProperty><psf:ScoredProperty name=\"S2\"><psf:Value>2</psf:Value>"
      "</psf:ScoredProperty><psf:ScoredProperty name=\"S3\"/></psf:Option>");
  ASSERT_TRUE(node);
  std::vector<SchemaOption> options;
  // S1's text is the first node value read and S2's the second, so the failure hits S2. S3 has no
  // value element and needs no such read.
  Arm(QoFailOp::NodeNodeValue, 2);
  EXPECT_EQ(qoptpc::ReadOption(node, options), 1);
  // Without this check the test could not tell a failure that was survived from one that never
  // happened.
  EXPECT_EQ(QoFailFired(QoFailOp::NodeNodeValue), 1u);
  ASSERT_EQ(options.size(), 1u);
  // S3 comes after the failing sibling, so its presence shows that the walk went on.
  ASSERT_EQ(Names(options[0].scoredProperties),
            (std::vector<std::basic_string<WCHAR>>{WSTR("S1"), WSTR("S3")}));
  qo_test::ExpectValue(options[0].scoredProperties[0].value, IntegerValue(1));
}

}  // namespace
