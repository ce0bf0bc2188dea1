// ReadParameterDef: which psf:ParameterDef elements are recorded, and what of
// their children a definition keeps.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capabilities/capabilities_steps.h"
#include "qo_test_com.h"
#include "qo_test_records.h"

namespace {

using qo_test::IntegerValue;
using qo_test::Names;
using qo_test::Text;
using qo_test::TextValue;
using NameList = std::vector<std::basic_string<WCHAR>>;

// As a member, com_ is built before the test body and destroyed after it, so nodes local to a body
// are released first.
class ParameterDefs : public testing::Test {
 protected:
  qo_test::ComScope com_;
};

// One element and what is expected of it. The name and the two lists are compared only when
// `appended` is true, so rejected rows leave them empty.
struct DefCase {
  const char* label;
  std::string body;
  bool appended;
  std::basic_string<WCHAR> name;
  NameList properties;
  NameList options;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of DefCase;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const DefCase& c, std::ostream* os) { *os << c.label; }

class ParameterDefShapes : public ParameterDefs, public testing::WithParamInterface<DefCase> {};

// The value of a definition is never read, whatever its children hold.
TEST_P(ParameterDefShapes, RecordTheNameAndTheTwoLists) {
  const DefCase& c = GetParam();
  auto outcome = qo_test::ReadFirst<SchemaParameterDef>(&qoptpc::ReadParameterDef, c.body);
  EXPECT_EQ(outcome.result, c.appended ? 1 : 0);
  // An assertion rather than an expectation, because list[0] below needs the record to exist.
  ASSERT_EQ(outcome.list.size(), c.appended ? 1u : 0u);
  if (!c.appended) return;
  const SchemaParameterDef& def = outcome.list[0];
  EXPECT_EQ(Text(def.name), c.name);
  // The expected value is the default one in every row, including ValueChildIgnored, whose element
  // holds a typed 5.
  qo_test::ExpectValue(def.value, SchemaValue{});
  EXPECT_EQ(Names(def.properties), c.properties);
  EXPECT_EQ(Names(def.options), c.options);
}

// The rows separate a name that is empty, which is recorded, from one that is absent or spelled
// Name, which is not. Children follow another rule: PSF:PROPERTY is kept despite its letter case,
// while p:Option and p:Property are dropped for their prefix. In OnlyPropertiesAndOptionsKept,
// four of the nine child nodes survive, and each list keeps document order: P1, P2 and A, B. A
// rejected property costs neither its siblings nor the definition.
INSTANTIATE_TEST_SUITE_P(
    Table, ParameterDefShapes,
    testing::Values(
        DefCase{"NameOnly",
                "<psf:ParameterDef name=\"psk:JobCopiesAllDocuments\"/>",
                true,
                WSTR("psk:JobCopiesAllDocuments"),
                {},
                {}},
        DefCase{"EmptyName", "<psf:ParameterDef name=\"\"/>", true, WSTR(""), {}, {}},
        DefCase{"NoAttributes",
                "<psf:ParameterDef><psf:Property name=\"P\"/></psf:ParameterDef>",
                false,
                WSTR(""),
                {},
                {}},
        DefCase{"OtherAttributeOnly", "<psf:ParameterDef id=\"x\"/>", false, WSTR(""), {}, {}},
        DefCase{"NameInOtherLetterCase", "<psf:ParameterDef Name=\"x\"/>", false, WSTR(""), {}, {}},
        DefCase{"ValueChildIgnored",
                "<psf:ParameterDef name=\"D\"><psf:Value xsi:type=\"xsd:integer\">5</psf:Value>"
                "</psf:ParameterDef>",
                true,
                WSTR("D"),
                {},
                {}},
        DefCase{"OnlyPropertiesAndOptionsKept",
                "<psf:ParameterDef name=\"D\"><psf:Option name=\"A\"/>"
                "<psf:Property name=\"P1\"/><!-- note -->text<psf:ParameterDef name=\"Inner\"/>"
                "<psf:Feature name=\"F\"/><psf:ScoredProperty name=\"S\"/>"
                "<psf:Option name=\"B\"/><psf:Property name=\"P2\"/></psf:ParameterDef>",
                true,
                WSTR("D"),
                {WSTR("P1"), WSTR("P2")},
                {WSTR("A"), WSTR("B")}},
        DefCase{"ChildNamesIgnoreCaseButNotThePrefix",
                "<psf:ParameterDef name=\"D\"><PSF:PROPERTY" QO_PSF_AS(
                    "PSF") " name=\"P\"/>"
                           "<psf:option name=\"A\"/><p:Option" QO_PSF_AS(
                               "p") " name=\"B\"/>"
                                    "<p:Property" QO_PSF_AS("p") " name=\"Q\"/></psf:ParameterDef>",
                true,
                WSTR("D"),
                {WSTR("P")},
                {WSTR("A")}},
        DefCase{"RejectedPropertyCostsOnlyItself",
                "<psf:ParameterDef name=\"D\"><psf:Property name=\"P1\"/><psf:Property/>"
                "<psf:Property other=\"x\"/><psf:Property name=\"P2\"/></psf:ParameterDef>",
                true,
                WSTR("D"),
                {WSTR("P1"), WSTR("P2")},
                {}}),
    qo_test::ByLabel());

// A null node is answered with a plain 0 and must not raise, since nothing here catches.
TEST_F(ParameterDefs, NullNodeAppendsNothing) {
  std::vector<SchemaParameterDef> list;
  EXPECT_EQ(qoptpc::ReadParameterDef(nullptr, list), 0);
  EXPECT_TRUE(list.empty());
}

// Options of a definition carry their constraint, scored properties and
// properties as under a feature, and properties their values and subtrees.
TEST_F(ParameterDefs, ReadsChildrenWithTheirWholeSubtrees) {
  // The document nests on both sides: psk:Unit sits inside psf:MaxValue, and the option has one
  // child of each property kind. Values come with xsd:QName, with xsd:integer and without a type,
  // so each way of typing is carried through the walk.
  auto outcome = qo_test::ReadFirst<SchemaParameterDef>(
      &qoptpc::ReadParameterDef,
      "<psf:ParameterDef name=\"psk:PageMediaSizeMediaSizeWidth\">"
      "<psf:Property name=\"psf:DataType\"><psf:Value xsi:type=\"xsd:QName\">xsd:integer"
      "</psf:Value></psf:Property>"
      "<psf:Property name=\"psf:MaxValue\"><psf:Value xsi:type=\"xsd:integer\">203200</psf:Value>"
      "<psf:Property name=\"psk:Unit\"><psf:Value>microns</psf:Value></psf:Property>"
      "</psf:Property>"
      "<psf:Option name=\"O\" constrained=\"psk:DeviceSettings\">"
      "<psf:ScoredProperty name=\"S\"><psf:Value xsi:type=\"xsd:integer\">7</psf:Value>"
      "</psf:ScoredProperty><psf:Property name=\"psk:DisplayName\"><psf:Value>Seven</psf:Value>"
      "</psf:Property></psf:Option></psf:ParameterDef>");
  ASSERT_EQ(outcome.list.size(), 1u);
  const SchemaParameterDef& def = outcome.list[0];
  ASSERT_EQ(def.properties.size(), 2u);
  // A QName value stays text: the xsd:integer here is the content of the value, not its type.
  qo_test::ExpectProperty(
      def.properties[0], qo_test::Property(WSTR("psf:DataType"),
                                           TextValue(WSTR("xsd:integer"), SchemaValueType::QName)));
  // The property must keep both its own number, 203200, and the nested psk:Unit; a reader that
  // stopped at the value would lose the microns.
  qo_test::ExpectProperty(
      def.properties[1],
      qo_test::Property(WSTR("psf:MaxValue"), IntegerValue(203200),
                        {qo_test::Property(WSTR("psk:Unit"), TextValue(WSTR("microns")))}));
  ASSERT_EQ(def.options.size(), 1u);
  const SchemaOption& option = def.options[0];
  // The attribute text psk:DeviceSettings has to arrive as the enumerator.
  EXPECT_EQ(option.constraint, OptionConstraint::DeviceSettings);
  ASSERT_EQ(option.scoredProperties.size(), 1u);
  qo_test::ExpectValue(option.scoredProperties[0].value, IntegerValue(7));
  // One entry in each list shows that S and psk:DisplayName were sorted by element kind, not
  // gathered into one list.
  ASSERT_EQ(option.properties.size(), 1u);
  EXPECT_EQ(Text(option.properties[0].value.text), WSTR("Seven"));
}

// The list starts with one record that no reader made, so a reader that cleared or replaced the
// contents would lose it.
TEST_F(ParameterDefs, AppendsAfterWhatTheListHolds) {
  std::vector<SchemaParameterDef> list(1);
  list[0].name = WSTR("earlier");
  for (const auto& element : qo_test::RootElements(
           "<psf:ParameterDef name=\"D\"/><psf:ParameterDef/><psf:ParameterDef name=\"D\"/>")) {
    // The result is not looked at; the nameless second element shows up only as a record that is
    // not there.
    qoptpc::ReadParameterDef(element, list);
  }
  // One earlier record plus two of the three elements gives three names. Both D entries stay, as
  // equal names are not merged, and they follow the earlier one in document order.
  EXPECT_EQ(Names(list), (NameList{WSTR("earlier"), WSTR("D"), WSTR("D")}));
}

}  // namespace
