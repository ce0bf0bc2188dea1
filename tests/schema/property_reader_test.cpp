// ReadProperty: the nesting of properties, which children count as nested,
// and what a COM error costs.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qo_test_com.h"
#include "qo_test_records.h"
#include "schema/element_readers.h"

namespace {

using qo_test::IntegerValue;
using qo_test::Property;
using qo_test::TextValue;

struct TreeCase {
  const char* label;
  const char* body;
  SchemaProperty expected;
};

// Failures name the row rather than dumping its bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.label; }

std::vector<TreeCase> TreeCases() {
  return {
      {"NoContent", "<psf:Property name=\"P\"/>", Property(WSTR("P"))},
      {"ThreeDeep",
       "<psf:Property name=\"P1\"><psf:Property name=\"P2\"><psf:Property name=\"P3\"/>"
       "</psf:Property></psf:Property>",
       Property(WSTR("P1"), {}, {Property(WSTR("P2"), {}, {Property(WSTR("P3"))})})},
      {"ValueBeforeNested",
       "<psf:Property name=\"P\"><psf:Value xsi:type=\"xsd:integer\">5</psf:Value>"
       "<psf:Property name=\"N\"/></psf:Property>",
       Property(WSTR("P"), IntegerValue(5), {Property(WSTR("N"))})},
      {"NestedBeforeValue",
       "<psf:Property name=\"P\"><psf:Property name=\"N\"><psf:Value>n</psf:Value></psf:Property>"
       "<psf:Value xsi:type=\"xsd:integer\">5</psf:Value></psf:Property>",
       Property(WSTR("P"), IntegerValue(5), {Property(WSTR("N"), TextValue(WSTR("n")))})},
      {"NestedWithoutNameDropped",
       "<psf:Property name=\"P\"><psf:Property name=\"A\"/>"
       "<psf:Property other=\"x\"><psf:Property name=\"Lost\"/></psf:Property>"
       "<psf:Property name=\"B\"/></psf:Property>",
       Property(WSTR("P"), {}, {Property(WSTR("A")), Property(WSTR("B"))})},
      {"NestedInOtherLetterCase",
       "<psf:Property name=\"P\"><PSF:PROPERTY" QO_PSF_AS("PSF") " name=\"N\"/></psf:Property>",
       Property(WSTR("P"), {}, {Property(WSTR("N"))})},
      // Children are told apart by the name as written, so this is not a
      // nested property; the value is read all the same.
      {"NestedUnderAnotherPrefix",
       "<psf:Property name=\"P\"><p:Property" QO_PSF_AS(
           "p") " name=\"N\"/>"
                "<psf:Value>v</psf:Value></psf:Property>",
       Property(WSTR("P"), TextValue(WSTR("v")))},
      {"ValueAmongOtherChildren",
       "<psf:Property name=\"P\"><!--note--><x:Other xmlns:x=\"urn:other\"/>text"
       "<psf:Value>v</psf:Value><psf:Property name=\"N\"/></psf:Property>",
       Property(WSTR("P"), TextValue(WSTR("v")), {Property(WSTR("N"))})},
  };
}

class PropertyTree : public testing::TestWithParam<TreeCase> {
 protected:
  qo_test::ComScope com_;
};

TEST_P(PropertyTree, ReadsTheWholeSubtree) {
  auto outcome = qo_test::ReadFirst<SchemaProperty>(&qoptpc::ReadProperty, GetParam().body);
  EXPECT_EQ(outcome.result, 1);
  ASSERT_EQ(outcome.list.size(), 1u);
  qo_test::ExpectProperty(outcome.list[0], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PropertyTree, testing::ValuesIn(TreeCases()), qo_test::ByLabel());

// P holds N (with an integer value) and then M (without children). The calls
// are counted from arming: hasChildNodes runs on P, on N, on N's value element
// (while its text is read) and on M; the child list's length on P and on N.
constexpr const char* kFamily =
    "<psf:Property name=\"P\"><psf:Property name=\"N\"><psf:Value xsi:type=\"xsd:integer\">5"
    "</psf:Value></psf:Property><psf:Property name=\"M\"/></psf:Property>";

struct FailCase {
  const char* label;
  QoFailOp op;
  unsigned long nth;
  bool errorInfo;
  std::vector<SchemaProperty> expected;  // the caller's list afterwards
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.label; }

std::vector<FailCase> FailCases() {
  const SchemaProperty n = Property(WSTR("N"), IntegerValue(5));
  const SchemaProperty m = Property(WSTR("M"));
  // A value whose text cannot be read keeps only its type.
  const SchemaProperty nTypedOnly = Property(WSTR("N"), IntegerValue(0));
  return {
      {"OuterHasChildNodes", QoFailOp::NodeHasChildNodes, 1, false, {}},
      {"OuterHasChildNodesWithErrorInfo", QoFailOp::NodeHasChildNodes, 1, true, {}},
      {"NestedHasChildNodes",
       QoFailOp::NodeHasChildNodes,
       2,
       false,
       {Property(WSTR("P"), {}, {m})}},
      {"ValueHasChildNodes",
       QoFailOp::NodeHasChildNodes,
       3,
       false,
       {Property(WSTR("P"), {}, {nTypedOnly, m})}},
      {"LastNestedHasChildNodes",
       QoFailOp::NodeHasChildNodes,
       4,
       true,
       {Property(WSTR("P"), {}, {n})}},
      {"OuterListLength", QoFailOp::ListLength, 1, true, {}},
      {"NestedListLength", QoFailOp::ListLength, 2, false, {Property(WSTR("P"), {}, {m})}},
  };
}

constexpr HRESULT kFailure = static_cast<HRESULT>(0x8004D00Au);

class PropertyFailure : public testing::TestWithParam<FailCase> {
 protected:
  qo_test::ComScope com_;
  qo_test::FailpointScope failpoints_;
};

TEST_P(PropertyFailure, CostsOnlyTheFailingPropertyAndLeavesTheError) {
  const FailCase& c = GetParam();
  qo_test::IXMLDOMNodePtr node = qo_test::FirstElement(kFamily);
  ASSERT_TRUE(node);
  std::vector<SchemaProperty> list;
  int result = qo_test::ReadWithFailure(c.op, kFailure, c.nth, c.errorInfo,
                                        [&] { return qoptpc::ReadProperty(node, list); });
  EXPECT_EQ(result, c.expected.empty() ? 0 : 1);
  ASSERT_EQ(list.size(), c.expected.size());
  for (std::size_t i = 0; i < list.size(); ++i) qo_test::ExpectProperty(list[i], c.expected[i]);
}

INSTANTIATE_TEST_SUITE_P(Table, PropertyFailure, testing::ValuesIn(FailCases()),
                         qo_test::ByLabel());

}  // namespace
