// The typing of a psf:Value: the type that each xsi:type text selects, and
// how ReadTypedValue stores the text in the one field that the type selects.
#include "schema/typed_value.h"

#include <climits>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "qo_test_com.h"
#include "qo_test_records.h"
#include "qo_test_xml.h"
#include "schema/element_readers.h"
#include "ticket/ticket_steps.h"

namespace {

using qo_test::Text;

// An empty type selects String and the three exact xsd: names select their own types. Every other
// row falls through to Real, even a near miss such as `xsd:string ` with a trailing space, or
// `xsd:boolean`.
TEST(ValueTypeOf, TypeNamesAreComparedExactly) {
  qo_test::ComScope com;
  struct Case {
    const WCHAR* xsiType;
    SchemaValueType type;
  };
  const Case cases[] = {
      {WSTR(""), SchemaValueType::String},          {WSTR("xsd:string"), SchemaValueType::String},
      {WSTR("xsd:QName"), SchemaValueType::QName},  {WSTR("xsd:integer"), SchemaValueType::Integer},
      {WSTR("xsd:Integer"), SchemaValueType::Real}, {WSTR("XSD:INTEGER"), SchemaValueType::Real},
      {WSTR("xs:integer"), SchemaValueType::Real},  {WSTR("xsd:qname"), SchemaValueType::Real},
      {WSTR("xsd:string "), SchemaValueType::Real}, {WSTR("xsd:decimal"), SchemaValueType::Real},
      {WSTR("xsd:boolean"), SchemaValueType::Real},
  };
  for (const auto& c : cases) {
    // The wide string is printed in narrow form, with quotes, so a trailing space shows in the
    // failure message.
    SCOPED_TRACE(testing::PrintToString(std::basic_string<WCHAR>(c.xsiType)));
    EXPECT_EQ(qoptpc::ValueTypeOf(CString(c.xsiType)), c.type);
  }
}

// Every row starts from a value whose three fields all hold something, so
// that a write to a field the type does not select shows.
struct StoreCase {
  // A row expects a converted value in the field that its type selects and the old values in the
  // other two.
  SchemaValueType type;
  const char* text;  // null stands for a psf:Value without text
  CString expectedText;
  std::int32_t expectedInteger;
  double expectedReal;
};

// No row converts to the old values below, so finding one of them in a field means that the field
// was not written.
constexpr double kInf = std::numeric_limits<double>::infinity();
const WCHAR* const kOld = WSTR("old");
constexpr std::int32_t kOldInteger = 77;
constexpr double kOldReal = 7.5;

// The xsi:type that selects `type`.
const char* XsiTypeOf(SchemaValueType type) {
  // There is no default label, which lets a compiler warn when an enumerator is added without a
  // case. Real leaves the switch and takes the final return.
  switch (type) {
    case SchemaValueType::String:
      return "xsd:string";
    case SchemaValueType::QName:
      return "xsd:QName";
    case SchemaValueType::Integer:
      return "xsd:integer";
    case SchemaValueType::Real:
      break;
  }
  return "xsd:double";
}

// A psf:Property holding the row's psf:Value.
std::string HolderOf(const StoreCase& c) {
  std::string value = std::string("<psf:Value xsi:type=\"") + XsiTypeOf(c.type) + "\"";
  // Null text gives `<psf:Value .../>` and empty text gives a start and an end tag around nothing.
  // The Integer rows expect 0 from both.
  value += c.text != nullptr ? std::string(">") + c.text + "</psf:Value>" : std::string("/>");
  return "<psf:Property name=\"N\">" + value + "</psf:Property>";
}

// Numbers are read from the front of the text and stop at the first character that does not fit:
// `42abc` stores 42 and `1.9` stores 1, while `- 12` and `abc` store 0. Integers beyond the range
// are held at its ends, so 2147483648 becomes INT_MAX; reals overflow to infinity. String text
// keeps its blanks, as ` 600 ` shows.
TEST(ReadTypedValue, ConvertsIntoTheSelectedFieldOnly) {
  qo_test::ComScope com;
  using T = SchemaValueType;
  const StoreCase cases[] = {
      {T::String, " 600 ", WSTR(" 600 "), kOldInteger, kOldReal},
      {T::String, nullptr, WSTR(""), kOldInteger, kOldReal},
      {T::QName, "psk:Letter", WSTR("psk:Letter"), kOldInteger, kOldReal},
      {T::Integer, "600", kOld, 600, kOldReal},
      {T::Integer, "42abc", kOld, 42, kOldReal},
      {T::Integer, " \t\n 7", kOld, 7, kOldReal},
      {T::Integer, "+5", kOld, 5, kOldReal},
      {T::Integer, "-12", kOld, -12, kOldReal},
      {T::Integer, "- 12", kOld, 0, kOldReal},
      {T::Integer, "abc", kOld, 0, kOldReal},
      {T::Integer, "1.9", kOld, 1, kOldReal},
      {T::Integer, "", kOld, 0, kOldReal},
      {T::Integer, nullptr, kOld, 0, kOldReal},
      {T::Integer, "2147483647", kOld, INT_MAX, kOldReal},
      {T::Integer, "2147483648", kOld, INT_MAX, kOldReal},
      {T::Integer, "99999999999999999999", kOld, INT_MAX, kOldReal},
      {T::Integer, "-2147483648", kOld, INT_MIN, kOldReal},
      {T::Integer, "-2147483649", kOld, INT_MIN, kOldReal},
      {T::Real, "0.5", kOld, kOldInteger, 0.5},
      {T::Real, "600", kOld, kOldInteger, 600.0},
      {T::Real, " -2.5e2x", kOld, kOldInteger, -250.0},
      {T::Real, "true", kOld, kOldInteger, 0.0},
      {T::Real, "1e999", kOld, kOldInteger, kInf},
      {T::Real, "-1e999", kOld, kOldInteger, -kInf},
      {T::Real, nullptr, kOld, kOldInteger, 0.0},
  };
  for (const auto& c : cases) {
    std::string holderXml = HolderOf(c);
    SCOPED_TRACE(holderXml);
    qo_test::IXMLDOMNodePtr holder = qo_test::FirstElement(holderXml);
    ASSERT_TRUE(holder);
    qo_test::IXMLDOMNodePtr valueNode;
    // S_OK is asked for exactly, because selectSingleNode answers S_FALSE, also a success code,
    // when nothing matches.
    ASSERT_EQ(holder->selectSingleNode(_bstr_t("psf:Value"), &valueNode), S_OK);
    // The value is made anew for each row, so one row's result cannot hide a missing write in the
    // next.
    SchemaValue value;
    value.type = SchemaValueType::String;
    value.text = kOld;
    value.integer = kOldInteger;
    value.real = kOldReal;
    // The result is 1 in every row: missing or unconvertible text counts as a read value, not as a
    // failure.
    EXPECT_EQ(qoptpc::ReadTypedValue(holder, valueNode, value), 1);
    EXPECT_EQ(value.type, c.type);
    EXPECT_EQ(Text(value.text), Text(c.expectedText));
    EXPECT_EQ(value.integer, c.expectedInteger);
    EXPECT_DOUBLE_EQ(value.real, c.expectedReal);
  }
}

// The three readers of a psf:Value apply the one rule; each row is the
// content of the element that holds the value.
struct ReadCase {
  // Only the inside of the holder is given, since ExpectReadValue wraps the same content in three
  // different elements.
  const char* content;
  SchemaValue expected;
};

// The rows go from the xsi:type attribute through to the stored value. 4294967296 is two to the
// 32nd, so cutting it to 32 bits would give 0; expecting INT_MAX shows that it is clamped. The row
// with `i:type` yields text because that attribute is not recognised and the value counts as
// untyped. Of two psf:Value elements, the first one wins.
std::vector<ReadCase> ReadCases() {
  using qo_test::IntegerValue;
  using qo_test::RealValue;
  using qo_test::TextValue;
  return {
      {"<psf:Value>600</psf:Value>", TextValue(WSTR("600"))},
      {"<psf:Value xsi:type=\"\">600</psf:Value>", TextValue(WSTR("600"))},
      {"<psf:Value xsi:type=\"xsd:string\">600</psf:Value>", TextValue(WSTR("600"))},
      {"<psf:Value xsi:type=\"xsd:QName\">psk:Letter</psf:Value>",
       TextValue(WSTR("psk:Letter"), SchemaValueType::QName)},
      {"<psf:Value xsi:type=\"xsd:integer\">600</psf:Value>", IntegerValue(600)},
      {"<psf:Value xsi:type=\"xsd:integer\"> -7 </psf:Value>", IntegerValue(-7)},
      {"<psf:Value xsi:type=\"xsd:integer\">42abc</psf:Value>", IntegerValue(42)},
      {"<psf:Value xsi:type=\"xsd:integer\">4294967296</psf:Value>", IntegerValue(INT_MAX)},
      {"<psf:Value xsi:type=\"xsd:Integer\">600</psf:Value>", RealValue(600.0)},
      {"<psf:Value xsi:type=\"XSD:INTEGER\">600</psf:Value>", RealValue(600.0)},
      {"<psf:Value xsi:type=\"xs:integer\">600</psf:Value>", RealValue(600.0)},
      {"<psf:Value xsi:type=\"xsd:decimal\">0.5</psf:Value>", RealValue(0.5)},
      {"<psf:Value xsi:type=\"xsd:boolean\">true</psf:Value>", RealValue(0.0)},
      {"<psf:Value xsi:type=\"xsd:double\">1e999</psf:Value>", RealValue(kInf)},
      {"<psf:Value xsi:type=\"xsd:integer\"/>", IntegerValue(0)},
      {"<psf:Value xsi:type=\"xsd:string\"></psf:Value>", TextValue(WSTR(""))},
      // The type attribute is looked up by its name as written.
      {"<psf:Value xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\""
       " i:type=\"xsd:integer\">600</psf:Value>",
       TextValue(WSTR("600"))},
      // The value element itself is selected by its namespace.
      {"<v:Value" QO_PSF_AS("v") " xsi:type=\"xsd:integer\">5</v:Value>", IntegerValue(5)},
      {"<psf:Value xsi:type=\"xsd:integer\">1</psf:Value><psf:Value>2</psf:Value>",
       IntegerValue(1)},
  };
}

// The function returns void because ASSERT needs that. A failed ASSERT leaves only this helper, so
// the caller still tries the remaining readers on the same row.
template <class Record>
void ExpectReadValue(qo_test::Reader<Record> read, const char* element, const ReadCase& c) {
  SCOPED_TRACE(element);
  // The name attribute is required here: all three readers drop an element without one, and the
  // list would be empty.
  std::string body = std::string("<") + element + " name=\"N\">" + c.content + "</" + element + ">";
  auto outcome = qo_test::ReadFirst(read, body);
  EXPECT_EQ(outcome.result, 1);
  ASSERT_EQ(outcome.list.size(), 1u);
  qo_test::ExpectValue(outcome.list[0].value, c.expected);
}

// Each reader parses its own document from the row. The two nested traces name the content and the
// element, which together identify the failing combination.
TEST(TypedValueReaders, TypeAndStoreByTheOneRule) {
  qo_test::ComScope com;
  for (const auto& c : ReadCases()) {
    SCOPED_TRACE(c.content);
    ExpectReadValue<SchemaProperty>(&qoptpc::ReadProperty, "psf:Property", c);
    ExpectReadValue<SchemaScoredProperty>(&qoptpc::ReadScoredProperty, "psf:ScoredProperty", c);
    ExpectReadValue<SchemaParameterInit>(&qoptpc::ReadParameterInit, "psf:ParameterInit", c);
  }
}

}  // namespace
