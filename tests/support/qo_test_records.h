// Builders and checks for the library's records, and the element children
// of a test document, for the tests of the element readers and of the
// PrintTicket steps.
#pragma once

#include <QoPTPCParser.h>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "qo_test_xml.h"

namespace qo_test {

inline SchemaValue IntegerValue(std::int32_t number) {
  SchemaValue value;
  value.type = SchemaValueType::Integer;
  value.integer = number;
  return value;
}

inline SchemaValue RealValue(double number) {
  SchemaValue value;
  value.type = SchemaValueType::Real;
  value.real = number;
  return value;
}

inline SchemaValue TextValue(const WCHAR* text, SchemaValueType type = SchemaValueType::String) {
  SchemaValue value;
  value.type = type;
  value.text = text;
  return value;
}

inline SchemaProperty Property(const WCHAR* name, SchemaValue value = {},
                               std::vector<SchemaProperty> nested = {}) {
  return SchemaProperty{name, std::move(value), std::move(nested)};
}

inline SchemaScoredProperty Scored(const WCHAR* name, SchemaValue value = {}) {
  return SchemaScoredProperty{name, std::move(value)};
}

inline SchemaOption Option(const WCHAR* name, std::vector<SchemaScoredProperty> scored = {},
                           std::vector<SchemaProperty> properties = {}) {
  return SchemaOption{name, OptionConstraint::None, std::move(scored), std::move(properties)};
}

inline SchemaFeature Feature(const WCHAR* name, std::vector<SchemaOption> options = {},
                             std::vector<SchemaProperty> properties = {}) {
  return SchemaFeature{name, std::move(properties), std::move(options)};
}

// All four fields, so that a reader that writes a field its type does not
// select is caught.
inline void ExpectValue(const SchemaValue& actual, const SchemaValue& expected) {
  EXPECT_EQ(actual.type, expected.type);
  EXPECT_EQ(Text(actual.text), Text(expected.text));
  EXPECT_EQ(actual.integer, expected.integer);
  EXPECT_DOUBLE_EQ(actual.real, expected.real);
}

// Name, value and the nested properties, recursively.
inline void ExpectProperty(const SchemaProperty& actual, const SchemaProperty& expected) {
  SCOPED_TRACE(testing::PrintToString(Text(expected.name)));
  EXPECT_EQ(Text(actual.name), Text(expected.name));
  ExpectValue(actual.value, expected.value);
  ASSERT_EQ(actual.properties.size(), expected.properties.size());
  for (std::size_t i = 0; i < expected.properties.size(); ++i) {
    ExpectProperty(actual.properties[i], expected.properties[i]);
  }
}

template <class Record>
std::vector<std::basic_string<WCHAR>> Names(const std::vector<Record>& records) {
  std::vector<std::basic_string<WCHAR>> names;
  for (const auto& record : records) names.push_back(Text(record.name));
  return names;
}

// The element children of the PrintTicket root wrapped around `body`, in
// document order; the nodes keep their document alive.
inline std::vector<IXMLDOMNodePtr> RootElements(std::string_view body) {
  return ElementsOf(RootChildren(Ticket(body)).list);
}

template <class Record>
using Reader = int (*)(IXMLDOMNode* node, std::vector<Record>& list);

template <class Record>
struct ReadResult {
  int result = -1;
  std::vector<Record> list;
};

// Runs `read` on the first element of `body` with an empty list.
template <class Record>
ReadResult<Record> ReadFirst(Reader<Record> read, std::string_view body) {
  ReadResult<Record> outcome;
  IXMLDOMNodePtr node = FirstElement(body);
  EXPECT_TRUE(node) << body;
  if (node) outcome.result = read(node, outcome.list);
  return outcome;
}

}  // namespace qo_test
