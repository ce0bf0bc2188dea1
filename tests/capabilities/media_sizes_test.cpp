// CollectMediaSizes: the media-size table condensed from the options of a
// psk:PageMediaSize feature, built here as records.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capabilities/capabilities_steps.h"
#include "qo_test_com.h"
#include "qo_test_records.h"

namespace {

using qo_test::IntegerValue;
using qo_test::Option;
using qo_test::Property;
using qo_test::Scored;
using qo_test::Text;
using qo_test::TextValue;

// Compared exactly: a feature called psk:pagemediasize, or one with another prefix, adds no
// entries.
constexpr const WCHAR* kMediaSize = WSTR("psk:PageMediaSize");
// The one scored property name that decides anything. If the first scored property has it, the
// first value is the width; under any other first name the first value is the height.
constexpr const WCHAR* kWidth = WSTR("psk:MediaSizeWidth");
constexpr const WCHAR* kHeight = WSTR("psk:MediaSizeHeight");

// A plain copy of one table row. The defaulted comparison lets whole vectors be checked with a
// single EXPECT_EQ, which covers order, repeats and count together.
struct Entry {
  std::basic_string<WCHAR> name;
  std::basic_string<WCHAR> displayName;
  std::int32_t width;
  std::int32_t height;
  bool operator==(const Entry&) const = default;
};

// Used when a comparison of entries fails. The strings pass through PrintToString because a narrow
// stream cannot write WCHAR text directly.
void PrintTo(const Entry& e, std::ostream* os) {
  *os << testing::PrintToString(e.name) << " " << testing::PrintToString(e.displayName) << " "
      << e.width << "x" << e.height;
}

// Keeps the order of the table, so the tests also notice entries that are swapped or merged.
std::vector<Entry> Entries(const PrintCapabilitiesData& capabilities) {
  std::vector<Entry> entries;
  for (const auto& e : capabilities.mediaSizes) {
    entries.push_back({Text(e.name), Text(e.displayName), e.width, e.height});
  }
  return entries;
}

// A list with the single nested property from which an entry takes its display text.
std::vector<SchemaProperty> Display(const WCHAR* text) {
  return {Property(WSTR("psk:DisplayName"), TextValue(text))};
}

// An option needs at least one nested property to get an entry, so the default supplies one with
// the text Shown. A test of an option without any has to pass an empty list explicitly, as the
// psk:CustomMediaSize option of WithoutNestedPropertyNoEntry does.
SchemaOption Size(const WCHAR* name, std::vector<SchemaScoredProperty> scored,
                  std::vector<SchemaProperty> properties = Display(WSTR("Shown"))) {
  return Option(name, std::move(scored), std::move(properties));
}

// Puts the width first. Cases about another order, other names or other value types spell out
// their scored properties themselves.
std::vector<SchemaScoredProperty> WidthHeight(std::int32_t width, std::int32_t height) {
  return {Scored(kWidth, IntegerValue(width)), Scored(kHeight, IntegerValue(height))};
}

// An empty entries list means that the feature must add nothing to the table.
struct SizeCase {
  const char* label;
  SchemaFeature feature;
  std::vector<Entry> entries;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.label; }

class MediaSizes : public testing::TestWithParam<SizeCase> {};

// The records are built with vectors of exactly their size, so a read past
// the end of a list is caught by the address sanitizer.
TEST_P(MediaSizes, CollectOneEntryPerUsableOption) {
  // Each case starts from a fresh record, so the table holds just what this one feature gave.
  const SizeCase& c = GetParam();
  PrintCapabilitiesData capabilities;
  qoptpc::CollectMediaSizes(capabilities, c.feature);
  EXPECT_EQ(Entries(capabilities), c.entries);
}

// The first two scored properties are read by position. In HeightThenWidth the first name is not
// the width, so 297000 becomes the height and the second value, 210000, the width. In
// SecondNameNotLookedAt the first name is the width, so the values 1 and 2 give 1x2 and the third
// property, with 3, is not used. A value that is no integer counts as 0 and does not cost the
// entry.
std::vector<SizeCase> SizeCases() {
  using qo_test::Feature;
  using qo_test::RealValue;
  const WCHAR* a4 = WSTR("psk:ISOA4");
  return {
      {"WidthThenHeight",
       Feature(kMediaSize, {Size(a4, WidthHeight(210000, 297000), Display(WSTR("A4")))}),
       {{WSTR("psk:ISOA4"), WSTR("A4"), 210000, 297000}}},
      {"HeightThenWidth",
       Feature(kMediaSize, {Size(a4, {Scored(kHeight, IntegerValue(297000)),
                                      Scored(kWidth, IntegerValue(210000))})}),
       {{WSTR("psk:ISOA4"), WSTR("Shown"), 210000, 297000}}},
      // Only the name of the first scored property is looked at.
      {"SecondNameNotLookedAt",
       Feature(kMediaSize, {Size(a4, {Scored(kWidth, IntegerValue(1)),
                                      Scored(WSTR("psk:Other"), IntegerValue(2)),
                                      Scored(kHeight, IntegerValue(3))})}),
       {{WSTR("psk:ISOA4"), WSTR("Shown"), 1, 2}}},
      {"FirstNotWidthMeansHeight",
       Feature(kMediaSize, {Size(a4, {Scored(WSTR("psk:Other"), IntegerValue(5)),
                                      Scored(WSTR("psk:Another"), IntegerValue(6))})}),
       {{WSTR("psk:ISOA4"), WSTR("Shown"), 6, 5}}},
      {"WidthInOtherLetterCase",
       Feature(kMediaSize, {Size(a4, {Scored(WSTR("psk:mediasizewidth"), IntegerValue(1)),
                                      Scored(kHeight, IntegerValue(2))})}),
       {{WSTR("psk:ISOA4"), WSTR("Shown"), 2, 1}}},
      {"WithoutNestedPropertyNoEntry",
       Feature(kMediaSize, {Size(WSTR("psk:CustomMediaSize"), WidthHeight(1, 2), {}),
                            Size(a4, WidthHeight(3, 4))}),
       {{WSTR("psk:ISOA4"), WSTR("Shown"), 3, 4}}},
      // The display text is the first nested property's, whatever its name
      // and type.
      {"DisplayFromFirstPropertyOnly",
       Feature(kMediaSize, {Size(a4, WidthHeight(1, 2),
                                 {Property(WSTR("psk:Other"), TextValue(WSTR("first"))),
                                  Property(WSTR("psk:DisplayName"), TextValue(WSTR("second")))}),
                            Size(WSTR("psk:ISOA5"), WidthHeight(3, 4),
                                 {Property(WSTR("psk:DisplayName"), IntegerValue(148))}),
                            Size(WSTR("psk:ISOA6"), WidthHeight(5, 6),
                                 {Property(WSTR("psk:DisplayName"),
                                           TextValue(WSTR("psk:A6"), SchemaValueType::QName))})}),
       {{WSTR("psk:ISOA4"), WSTR("first"), 1, 2},
        {WSTR("psk:ISOA5"), WSTR(""), 3, 4},
        {WSTR("psk:ISOA6"), WSTR("psk:A6"), 5, 6}}},
      // Untyped, otherwise typed or parameter-reference dimensions hold no
      // integer; the entry is kept.
      {"DimensionsWithoutIntegerAreZero",
       Feature(kMediaSize, {Size(a4, {Scored(kWidth, TextValue(WSTR("210000"))),
                                      Scored(kHeight, RealValue(2.5))}),
                            Size(WSTR("psk:CustomMediaSize"), {Scored(kWidth), Scored(kHeight)})}),
       {{WSTR("psk:ISOA4"), WSTR("Shown"), 0, 0},
        {WSTR("psk:CustomMediaSize"), WSTR("Shown"), 0, 0}}},
      {"UnnamedOption",
       Feature(kMediaSize, {Size(WSTR(""), WidthHeight(7, 8))}),
       {{WSTR(""), WSTR("Shown"), 7, 8}}},
      // Fewer than two scored properties: 0 for each missing dimension.
      {"NoScoredProperties",
       Feature(kMediaSize, {Size(a4, {})}),
       {{WSTR("psk:ISOA4"), WSTR("Shown"), 0, 0}}},
      {"OnlyWidth",
       Feature(kMediaSize, {Size(a4, {Scored(kWidth, IntegerValue(9))})}),
       {{WSTR("psk:ISOA4"), WSTR("Shown"), 9, 0}}},
      {"OnlyHeight",
       Feature(kMediaSize, {Size(a4, {Scored(kHeight, IntegerValue(9))})}),
       {{WSTR("psk:ISOA4"), WSTR("Shown"), 0, 9}}},
      {"NoOptions", Feature(kMediaSize), {}},
      {"NameInOtherLetterCase",
       Feature(WSTR("psk:pagemediasize"), {Size(a4, WidthHeight(1, 2))}),
       {}},
      {"NameWithOtherPrefix",
       Feature(WSTR("ns0000:PageMediaSize"), {Size(a4, WidthHeight(1, 2))}),
       {}},
      {"OtherFeature", Feature(WSTR("psk:PageMediaType"), {Size(a4, WidthHeight(1, 2))}), {}},
  };
}

INSTANTIATE_TEST_SUITE_P(Table, MediaSizes, testing::ValuesIn(SizeCases()), qo_test::ByLabel());

// Entries only accumulate, feature after feature, and nothing else of the
// record changes.
TEST(MediaSizeTable, AppendsFeatureAfterFeature) {
  PrintCapabilitiesData capabilities;
  // Values other than the defaults, so that a call which reset one of these members would be
  // noticed below.
  capabilities.features = {qo_test::Feature(WSTR("kept"))};
  capabilities.customPrinterVersionOk = 1;
  capabilities.customLibraryName = WSTR("lib");
  // The feature is a temporary that is gone after this statement. The entries are read later, so
  // they must not depend on it.
  qoptpc::CollectMediaSizes(capabilities,
                            qo_test::Feature(kMediaSize, {Size(WSTR("A"), WidthHeight(1, 2)),
                                                          Size(WSTR("A"), WidthHeight(1, 2))}));
  qoptpc::CollectMediaSizes(capabilities,
                            qo_test::Feature(kMediaSize, {Size(WSTR("B"), WidthHeight(3, 4))}));
  EXPECT_EQ(Entries(capabilities), (std::vector<Entry>{{WSTR("A"), WSTR("Shown"), 1, 2},
                                                       {WSTR("A"), WSTR("Shown"), 1, 2},
                                                       {WSTR("B"), WSTR("Shown"), 3, 4}}));
  // A feature whose sizes are collected is not itself added to the record; adding it is left to
  // the caller.
  EXPECT_EQ(qo_test::Names(capabilities.features),
            std::vector<std::basic_string<WCHAR>>{WSTR("kept")});
  EXPECT_TRUE(capabilities.parameterDefs.empty());
  EXPECT_TRUE(capabilities.properties.empty());
  // Both custom printer fields still hold what was set before the two calls.
  EXPECT_EQ(capabilities.customPrinterVersionOk, 1);
  EXPECT_EQ(Text(capabilities.customLibraryName), WSTR("lib"));
}

}  // namespace
