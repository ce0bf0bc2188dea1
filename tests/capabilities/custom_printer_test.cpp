// The custom system printer block: ApplyCustomSystemPrinter on records, and
// FindCustomSystemPrinter over the child list of a loaded document.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capabilities/capabilities_steps.h"
#include "qo_test_com.h"
#include "qo_test_records.h"

namespace {

using qo_test::Property;
using qo_test::Text;
using qo_test::TextValue;
using NameList = std::vector<std::basic_string<WCHAR>>;

// The name is matched as a whole, prefix and letter case included: the rows that use
// csp:customsystemprinter or ns0000:CustomSystemPrinter leave the record as it was.
constexpr const WCHAR* kBlock = WSTR("csp:CustomSystemPrinter");

SchemaProperty Version(const WCHAR* text) { return Property(WSTR("csp:Version"), TextValue(text)); }
SchemaProperty Library(const WCHAR* text) {
  return Property(WSTR("csp:LibraryName"), TextValue(text));
}
// The fields go into the nested list and the block's own value stays empty, since fields are
// looked for among the nested properties. Passing another name builds a near miss of the block.
SchemaProperty Block(std::vector<SchemaProperty> nested, const WCHAR* name = kBlock) {
  return Property(name, {}, std::move(nested));
}

// One row pairs what the record holds before the call with what it must hold afterwards. Rows with
// a single version that is not accepted start at 1, so a number that was cleared can be told from
// one that was left alone.
struct ApplyCase {
  const char* label;
  SchemaProperty property;
  std::int32_t versionOk;  // what the record held before, and after
  const WCHAR* libraryBefore;
  std::int32_t expectedOk;
  std::basic_string<WCHAR> expectedLibrary;
};

// googletest finds this overload by argument-dependent lookup and shows the row by its label in a
// failure message, instead of dumping the bytes of the struct.
void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.label; }

class ApplyCustomPrinter : public testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyCustomPrinter, SetsOnlyWhatTheBlockMentions) {
  const ApplyCase& c = GetParam();
  PrintCapabilitiesData capabilities;
  capabilities.customPrinterVersionOk = c.versionOk;
  capabilities.customLibraryName = c.libraryBefore;
  qoptpc::ApplyCustomSystemPrinter(capabilities, c.property);
  EXPECT_EQ(capabilities.customPrinterVersionOk, c.expectedOk);
  EXPECT_EQ(Text(capabilities.customLibraryName), c.expectedLibrary);
  // The call writes the two fields but does not add the block itself to the record's properties.
  EXPECT_TRUE(capabilities.properties.empty());
}

// Version text equal to 0.1 gives 1, other or absent text gives 0, and a block without a version
// keeps the old number. Text is compared, not numbers, so 0.10 gives 0. Fields take effect in
// their order in the block: 0.1 followed by 1.0 gives 1 and then 0, while the reverse order ends
// at 1.
std::vector<ApplyCase> ApplyCases() {
  // A starting library that is not empty, so that one left alone differs from one overwritten with
  // an empty name. The rows keep the bare pointer, which outlives this function because it points
  // to a literal.
  const WCHAR* old = WSTR("old.dll");
  return {
      {"VersionAndLibrary", Block({Version(WSTR("0.1")), Library(WSTR("qo.dll"))}), 0, WSTR(""), 1,
       WSTR("qo.dll")},
      {"LibraryBeforeVersion", Block({Library(WSTR("qo.dll")), Version(WSTR("0.1"))}), 0, WSTR(""),
       1, WSTR("qo.dll")},
      {"TrailingZero", Block({Version(WSTR("0.10"))}), 1, old, 0, WSTR("old.dll")},
      {"LeadingSpace", Block({Version(WSTR(" 0.1"))}), 1, old, 0, WSTR("old.dll")},
      {"TrailingSpace", Block({Version(WSTR("0.1 "))}), 1, old, 0, WSTR("old.dll")},
      {"OtherNumber", Block({Version(WSTR("0.2"))}), 1, old, 0, WSTR("old.dll")},
      {"EmptyVersion", Block({Version(WSTR(""))}), 1, old, 0, WSTR("old.dll")},
      // A number has no text.
      {"VersionTypedAsNumber", Block({Property(WSTR("csp:Version"), qo_test::RealValue(0.1))}), 1,
       old, 0, WSTR("old.dll")},
      {"VersionWithoutValue", Block({Property(WSTR("csp:Version"))}), 1, old, 0, WSTR("old.dll")},
      {"VersionAsQName",
       Block({Property(WSTR("csp:Version"), TextValue(WSTR("0.1"), SchemaValueType::QName))}), 0,
       old, 1, WSTR("old.dll")},
      {"LaterVersionWinsToZero", Block({Version(WSTR("0.1")), Version(WSTR("1.0"))}), 0, WSTR(""),
       0, WSTR("")},
      {"LaterVersionWinsToOne", Block({Version(WSTR("1.0")), Version(WSTR("0.1"))}), 0, WSTR(""), 1,
       WSTR("")},
      {"LaterLibraryWins", Block({Library(WSTR("a.dll")), Library(WSTR("b.dll"))}), 0, WSTR(""), 0,
       WSTR("b.dll")},
      {"OnlyLibraryKeepsVersion", Block({Library(WSTR("qo.dll"))}), 1, WSTR(""), 1, WSTR("qo.dll")},
      {"EmptyLibraryOverwrites", Block({Library(WSTR(""))}), 0, old, 0, WSTR("")},
      {"BlockNameInOtherLetterCase",
       Block({Version(WSTR("0.1")), Library(WSTR("x"))}, WSTR("csp:customsystemprinter")), 0, old,
       0, WSTR("old.dll")},
      {"BlockNameWithOtherPrefix",
       Block({Version(WSTR("0.1")), Library(WSTR("x"))}, WSTR("ns0000:CustomSystemPrinter")), 0,
       old, 0, WSTR("old.dll")},
      {"FieldNamesInOtherLetterCase",
       Block({Property(WSTR("csp:version"), TextValue(WSTR("0.1"))),
              Property(WSTR("CSP:LibraryName"), TextValue(WSTR("x")))}),
       0, old, 0, WSTR("old.dll")},
      {"FieldsNestedDeeperIgnored",
       Block({Property(WSTR("csp:Settings"), {}, {Version(WSTR("0.1")), Library(WSTR("x"))})}), 0,
       old, 0, WSTR("old.dll")},
      {"BlockValueIgnored", Property(kBlock, TextValue(WSTR("0.1"))), 0, old, 0, WSTR("old.dll")},
      {"OtherNestedPropertiesIgnored",
       Block({Property(WSTR("psk:DisplayName"), TextValue(WSTR("x"))), Version(WSTR("0.1"))}), 0,
       old, 1, WSTR("old.dll")},
  };
}

INSTANTIATE_TEST_SUITE_P(Table, ApplyCustomPrinter, testing::ValuesIn(ApplyCases()),
                         qo_test::ByLabel());

// A loaded capabilities document and its root's child list, all nodes
// included.
qo_test::RootChildList ChildrenOf(std::string_view body) {
  return qo_test::RootChildren(qo_test::Capabilities(body));
}

// An element named as the block, holding a library name and an option.
std::string BlockElement(std::string element, const char* library,
                         const char* name = "csp:CustomSystemPrinter") {
  // The element may bring attributes along, but the closing tag must not repeat them: from
  // csp:Block xmlns:csp="urn:csp" the text before the first space, csp:Block, is kept. Without a
  // space, find gives npos and substr returns the whole string.
  std::string tag = element.substr(0, element.find(' '));
  return "<" + element + " name=\"" + name +
         "\"><psf:Property name=\"csp:LibraryName\"><psf:Value>" + library +
         "</psf:Value></psf:Property><psf:Option name=\"psk:Ignored\"/></" + tag + ">";
}

class FindCustomPrinter : public testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the failpoint scope lies wholly
  // within the COM scope.
  qo_test::ComScope com_;
  qo_test::FailpointScope failpoints_;
};

TEST_F(FindCustomPrinter, ReadsTheFirstRootChildNamedAsTheBlock) {
  struct Case {
    const char* label;
    std::string body;
    // Its size is also the expected size of the list, 0 or 1, because at most one block is read
    // from a document.
    NameList libraries;  // of the one property read, if any
  };
  const Case cases[] = {
      {"None", "<psf:Feature name=\"psk:PageMediaSize\"/><psf:Property name=\"psk:Other\"/>", {}},
      {"Empty", "", {}},
      {"AfterOtherNodes",
       "text<!-- csp:CustomSystemPrinter --><?pi name=\"csp:CustomSystemPrinter\"?>"
       "<psf:Feature name=\"psk:PageMediaSize\"/><psf:Property/>" +
           BlockElement("psf:Property", "p.dll"),
       {WSTR("p.dll")}},
      {"OnlyTheFirstOfTwo",
       BlockElement("psf:Property", "first.dll") + BlockElement("psf:Property", "second.dll"),
       {WSTR("first.dll")}},
      // The node name is not looked at: a feature of that name is read as
      // a property, and so is any other element.
      {"FeatureBeforeProperty",
       BlockElement("psf:Feature", "feature.dll") + BlockElement("psf:Property", "p.dll"),
       {WSTR("feature.dll")}},
      {"ElementOfAnyName",
       BlockElement("csp:Block xmlns:csp=\"urn:csp\"", "any.dll"),
       {WSTR("any.dll")}},
      {"NameInOtherLetterCase",
       BlockElement("psf:Property", "x.dll", "csp:customsystemprinter"),
       {}},
      {"NestedInAFeature",
       "<psf:Feature name=\"F\">" + BlockElement("psf:Property", "x.dll") + "</psf:Feature>",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    qo_test::RootChildList children = ChildrenOf(c.body);
    // A root without children still has to give a list, one of length 0; this keeps a failed load
    // from passing as "no block found".
    ASSERT_TRUE(children.list);
    std::vector<SchemaProperty> list;
    qoptpc::FindCustomSystemPrinter(children.list, list);
    ASSERT_EQ(list.size(), c.libraries.size());
    if (list.empty()) continue;
    EXPECT_EQ(Text(list[0].name), WSTR("csp:CustomSystemPrinter"));
    // The option inside the block is not a property and must not be counted, which leaves the
    // library name alone.
    ASSERT_EQ(list[0].properties.size(), 1u);
    EXPECT_EQ(Text(list[0].properties[0].value.text), c.libraries[0]);
  }
}

TEST_F(FindCustomPrinter, AppendsAfterWhatTheListHolds) {
  qo_test::RootChildList children = ChildrenOf(BlockElement("psf:Property", "p.dll"));
  std::vector<SchemaProperty> list = {Property(WSTR("earlier"))};
  // The block goes behind the entry already there; the list is not cleared first.
  qoptpc::FindCustomSystemPrinter(children.list, list);
  EXPECT_EQ(qo_test::Names(list), (NameList{WSTR("earlier"), WSTR("csp:CustomSystemPrinter")}));
}

// The search ends at the first block even when ReadProperty cannot read it;
// a missing item is passed over.
TEST_F(FindCustomPrinter, PlatformFailuresOnTheWay) {
  // The nth call of op after arming fails. For the block's child list that is the second length
  // query, as the first one is for the root's list. A missing item leaves the last-error value
  // alone, while the other three failures store their HRESULT there.
  struct Case {
    const char* label;
    QoFailOp op;
    unsigned long nth;
    NameList libraries;
    bool setsLastError;
  };
  const Case cases[] = {
      {"BlockUnreadable", QoFailOp::NodeHasChildNodes, 1, {}, true},
      {"BlockChildListLength", QoFailOp::ListLength, 2, {}, true},
      {"FirstItemMissing", QoFailOp::ListItem, 1, {WSTR("second.dll")}, false},
      {"FirstNameUnreadable", QoFailOp::MapGetNamedItem, 1, {WSTR("second.dll")}, true},
  };
  // Two blocks tell the outcomes apart: an empty list means the search stopped at the first block,
  // and second.dll means the first was passed over and the search went on.
  qo_test::RootChildList children = ChildrenOf(BlockElement("psf:Property", "first.dll") +
                                               BlockElement("psf:Property", "second.dll"));
  ASSERT_TRUE(children.list);
  constexpr HRESULT kFailure = static_cast<HRESULT>(0x8004D0C5u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Taken once the document is loaded, so the document's own objects belong to the baseline and
    // a difference can come only from the call.
    qo_test::LiveCounts live;
    qo_test::ArmFailure(c.op, kFailure, c.nth, false);
    // Clears what an earlier row left behind, since the row with the missing item expects to find
    // 0 afterwards.
    SetLastError(0);
    std::vector<SchemaProperty> list;
    qoptpc::FindCustomSystemPrinter(children.list, list);
    // Read before disarming. A count of 1 proves that the failure was really met; otherwise a row
    // could pass on an undisturbed run.
    EXPECT_EQ(QoFailFired(c.op), 1u);
    QoFailDisarmAll();
    EXPECT_EQ(GetLastError(), c.setsLastError ? static_cast<DWORD>(kFailure) : 0u);
    ASSERT_EQ(list.size(), c.libraries.size());
    if (!list.empty()) {
      ASSERT_EQ(list[0].properties.size(), 1u);
      EXPECT_EQ(Text(list[0].properties[0].value.text), c.libraries[0]);
    }
    live.ExpectUnchanged();
  }
}

// The first length query is the one for the root's list. Its failure leaves the function as an
// exception, unlike the same failure on the block's child list, which ends the search quietly and
// shows up only in the last-error value.
TEST_F(FindCustomPrinter, FailingLengthQueryRaises) {
  qo_test::RootChildList children = ChildrenOf(BlockElement("psf:Property", "p.dll"));
  ASSERT_TRUE(children.list);
  constexpr HRESULT kFailure = static_cast<HRESULT>(0x8004D0C6u);
  qo_test::ArmFailure(QoFailOp::ListLength, kFailure, 1, true);
  qo_test::LiveCounts live;
  std::vector<SchemaProperty> list;
  qo_test::Raised raised =
      qo_test::RaisedBy([&] { qoptpc::FindCustomSystemPrinter(children.list, list); });
  // Comes before the live counts are compared, because an error object still held for the thread
  // could appear in them.
  qo_test::ClearErrorInfo();
  EXPECT_EQ(raised.hr, kFailure);
  // The failure was armed with error information, and the exception has to carry it to the caller.
  EXPECT_TRUE(raised.withInfo);
  EXPECT_TRUE(list.empty());
  live.ExpectUnchanged();
}

}  // namespace
