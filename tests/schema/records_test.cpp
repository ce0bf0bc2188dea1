// The records are values: a copy shares nothing with its source.
#include <QoPTPCParser.h>

#include <gtest/gtest.h>

#include "qo_test_com.h"
#include "qo_test_records.h"

namespace {

using qo_test::Feature;
using qo_test::Option;
using qo_test::Property;
using qo_test::Text;
using qo_test::TextValue;

// Hangs one three-level property tree under both an option and the feature itself, then checks
// that changing text at the bottom of a copy leaves the source as it was. Copy construction and
// copy assignment are tried separately, since either could be shallow on its own.
SchemaFeature NestedFeature() {
  SchemaProperty deepest = Property(WSTR("psk:Deepest"), TextValue(WSTR("source")));
  SchemaProperty middle = Property(WSTR("psk:Middle"), {}, {deepest});
  SchemaProperty top = Property(WSTR("psk:Top"), {}, {middle});
  return Feature(WSTR("psk:F"), {Option(WSTR("psk:O"), {}, {top})}, {top});
}

CString& DeepestText(SchemaProperty& top) { return top.properties[0].properties[0].value.text; }

TEST(SchemaRecords, CopiesShareNothingDownToTheDeepestProperty) {
  qo_test::ComScope com;
  const SchemaFeature source = NestedFeature();

  SchemaFeature constructed(source);
  DeepestText(constructed.options[0].properties[0]) = WSTR("changed");
  DeepestText(constructed.properties[0]) = WSTR("changed");

  SchemaFeature assigned;
  assigned = source;
  // SetAt changes one character inside the existing string instead of replacing it whole, which is
  // the stricter trial of a shared buffer: the copy must read "Xource" while the source still
  // reads "source".
  DeepestText(assigned.options[0].properties[0]).SetAt(0, WSTR('X'));

  const SchemaProperty& sourceTop = source.options[0].properties[0];
  EXPECT_EQ(Text(sourceTop.properties[0].properties[0].value.text), WSTR("source"));
  EXPECT_EQ(Text(source.properties[0].properties[0].properties[0].value.text), WSTR("source"));
  EXPECT_EQ(Text(DeepestText(constructed.options[0].properties[0])), WSTR("changed"));
  EXPECT_EQ(Text(DeepestText(assigned.options[0].properties[0])), WSTR("Xource"));
}

TEST(SchemaRecords, DefaultsAreAStringValueAndNoConstraint) {
  qo_test::ComScope com;
  qo_test::ExpectValue(SchemaValue{}, TextValue(WSTR("")));
  EXPECT_EQ(SchemaOption{}.constraint, OptionConstraint::None);
}

}  // namespace
