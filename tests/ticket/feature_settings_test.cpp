// The fixed fields that the selected option of a well-known feature sets.
// Every ticket starts with every field at a value of its own, so that a row
// shows both the fields it sets and that no other field moves.
#include "ticket/ticket_steps.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "qo_test_com.h"
#include "qo_test_records.h"

namespace {

using qo_test::Feature;
using qo_test::IntegerValue;
using qo_test::Option;
using qo_test::Property;
using qo_test::Scored;
using qo_test::Text;
using qo_test::TextValue;

using Field = std::int32_t PrintTicketData::*;

// Checks that ApplyFeatureSettings sets the PrintTicketData fields that a feature calls for and
// leaves the others alone. A table row holds a feature and the changes expected of it. The
// parameterised test fills two tickets with the same marker values, writes the expected changes
// into one by hand, applies the feature to the other and compares the two. Two further tests cover
// features without options and a sequence of features applied to one ticket.
struct NamedField {
  const char* name;
  Field field;
};

// Pointers to members let one loop fill the fields and another compare them; the name only labels
// a failure. A std::int32_t field of PrintTicketData that has no row here is neither marked nor
// compared, so a stray write to it would go unnoticed.
constexpr NamedField kFields[] = {
    {"copies", &PrintTicketData::copies},
    {"collate", &PrintTicketData::collate},
    {"duplex", &PrintTicketData::duplex},
    {"inputBin", &PrintTicketData::inputBin},
    {"orientation", &PrintTicketData::orientation},
    {"pageScaling", &PrintTicketData::pageScaling},
    {"trueTypeFontMode", &PrintTicketData::trueTypeFontMode},
    {"deviceFontSubstitution", &PrintTicketData::deviceFontSubstitution},
    {"outputColor", &PrintTicketData::outputColor},
    {"deviceBitsPerPixel", &PrintTicketData::deviceBitsPerPixel},
    {"driverBitsPerPixel", &PrintTicketData::driverBitsPerPixel},
    {"mediaWidth", &PrintTicketData::mediaWidth},
    {"mediaHeight", &PrintTicketData::mediaHeight},
    {"resolutionX", &PrintTicketData::resolutionX},
    {"resolutionY", &PrintTicketData::resolutionY},
};

// No row expects 77, so a field that should have been set cannot look right by being left alone.
// Zero would not do as the marker, because it is a real code: Landscape, Collated and Color all
// give 0.
constexpr std::int32_t kUntouched = 77;
const WCHAR* const kUntouchedName = WSTR("untouched");

// The features, properties and parameterInits lists are left empty, and ExpectTicket counts on
// that.
PrintTicketData UntouchedTicket() {
  PrintTicketData ticket;
  for (const auto& named : kFields) ticket.*named.field = kUntouched;
  ticket.mediaSizeName = kUntouchedName;
  ticket.devmodeSnapshot = kUntouchedName;
  return ticket;
}

void ExpectTicket(const PrintTicketData& actual, const PrintTicketData& expected) {
  for (const auto& named : kFields) {
    EXPECT_EQ(actual.*named.field, expected.*named.field) << named.name;
  }
  EXPECT_EQ(Text(actual.mediaSizeName), Text(expected.mediaSizeName));
  EXPECT_EQ(Text(actual.devmodeSnapshot), Text(expected.devmodeSnapshot));
  // The lists must be empty whatever the expected ticket holds: applying a feature's settings must
  // not also store the feature or its properties in the ticket.
  EXPECT_TRUE(actual.features.empty());
  EXPECT_TRUE(actual.properties.empty());
  EXPECT_TRUE(actual.parameterInits.empty());
}

struct SettingCase {
  // The label becomes the last part of the test's name through ByLabel, so it must be unique in
  // the table and consist of letters, digits and underscores, as GoogleTest requires.
  std::string label;
  SchemaFeature feature;
  // Integer fields that move, each with its new value; an empty list means that none does.
  std::vector<std::pair<Field, std::int32_t>> changes;
  // Null and empty differ here: MediaSizeNameWhateverItIs expects the name to become the empty
  // string, so an empty text could not also mean "no change".
  const WCHAR* mediaSizeName = nullptr;  // null: the name is not to change
};

// Failures name the row rather than dumping its bytes.
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.label; }

// Makes a row in which a single option without any properties sets one field to one code. The
// media size name keeps its null default, so it is expected to stay untouched.
SettingCase Keyword(std::string label, const WCHAR* feature, const WCHAR* option, Field field,
                    std::int32_t code) {
  return {std::move(label), Feature(feature, {Option(option)}), {{field, code}}};
}

// Makes a row whose feature must leave the whole ticket as it was.
SettingCase Unchanged(std::string label, SchemaFeature feature) {
  return {std::move(label), std::move(feature), {}};
}

// A bits-per-pixel property typed as an integer.
SchemaProperty Bits(const WCHAR* name, std::int32_t bits) {
  return Property(name, IntegerValue(bits));
}

// Option names are matched with their case, and features differ in what an unlisted name does.
// Orientation and duplex keep the old value, so "psk:portrait" changes nothing; the input bin and
// the TrueType mode go to 4; collate goes to 1 even for "psk:collated". Page scaling goes to 0
// with or without an option.
std::vector<SettingCase> SettingCases() {
  const WCHAR* orientation = WSTR("psk:PageOrientation");
  const WCHAR* collate = WSTR("psk:DocumentCollate");
  const WCHAR* color = WSTR("psk:PageOutputColor");
  const WCHAR* duplex = WSTR("psk:JobDuplexAllDocumentsContiguously");
  const WCHAR* bin = WSTR("psk:JobInputBin");
  const WCHAR* trueType = WSTR("psk:PageTrueTypeFontMode");
  const WCHAR* substitution = WSTR("psk:PageDeviceFontSubstitution");
  const WCHAR* mediaSize = WSTR("psk:PageMediaSize");
  const WCHAR* resolution = WSTR("psk:PageResolution");
  const Field kOrientation = &PrintTicketData::orientation;
  const Field kCollate = &PrintTicketData::collate;
  const Field kColor = &PrintTicketData::outputColor;
  const Field kDuplex = &PrintTicketData::duplex;
  const Field kBin = &PrintTicketData::inputBin;
  const Field kTrueType = &PrintTicketData::trueTypeFontMode;
  const Field kSubstitution = &PrintTicketData::deviceFontSubstitution;
  // The longer rows show where numbers come from. Bits per pixel are taken from the feature's own
  // properties, and 16 followed by 24 under the same name gives 24. Media size and resolution are
  // taken from the option's scored properties, so a width of 9 among its plain properties leaves
  // mediaWidth at 77. Only an integer value counts: the text "210" gives a width of 0.
  return {
      Keyword("OrientationLandscape", orientation, WSTR("psk:Landscape"), kOrientation, 0),
      Keyword("OrientationPortrait", orientation, WSTR("psk:Portrait"), kOrientation, 1),
      Keyword("OrientationReverseLandscape", orientation, WSTR("psk:ReverseLandscape"),
              kOrientation, 2),
      Keyword("OrientationReversePortrait", orientation, WSTR("psk:ReversePortrait"), kOrientation,
              3),
      Unchanged("OrientationOtherCase", Feature(orientation, {Option(WSTR("psk:portrait"))})),
      Unchanged("OrientationUnlisted", Feature(orientation, {Option(WSTR("psk:Upright"))})),
      Keyword("CollateCollated", collate, WSTR("psk:Collated"), kCollate, 0),
      Keyword("CollateUncollated", collate, WSTR("psk:Uncollated"), kCollate, 1),
      Keyword("CollateOtherCase", collate, WSTR("psk:collated"), kCollate, 1),
      Keyword("ColorColor", color, WSTR("psk:Color"), kColor, 0),
      Keyword("ColorGrayscale", color, WSTR("psk:Grayscale"), kColor, 1),
      Keyword("ColorMonochrome", color, WSTR("psk:Monochrome"), kColor, 2),
      Keyword("DuplexOneSided", duplex, WSTR("psk:OneSided"), kDuplex, 0),
      Keyword("DuplexShortEdge", duplex, WSTR("psk:TwoSidedShortEdge"), kDuplex, 1),
      Keyword("DuplexLongEdge", duplex, WSTR("psk:TwoSidedLongEdge"), kDuplex, 2),
      Unchanged("DuplexUnlisted", Feature(duplex, {Option(WSTR("psk:TwoSided"))})),
      Keyword("BinAutoSelect", bin, WSTR("psk:AutoSelect"), kBin, 0),
      Keyword("BinManual", bin, WSTR("psk:Manual"), kBin, 1),
      Keyword("BinCassette", bin, WSTR("psk:Cassette"), kBin, 2),
      Keyword("BinTractor", bin, WSTR("psk:Tractor"), kBin, 3),
      Keyword("BinUnlisted", bin, WSTR("psk:Drawer"), kBin, 4),
      Keyword("TrueTypeAutomatic", trueType, WSTR("psk:Automatic"), kTrueType, 0),
      Keyword("TrueTypeOutline", trueType, WSTR("psk:DownloadAsOutlineFont"), kTrueType, 1),
      Keyword("TrueTypeRaster", trueType, WSTR("psk:DownloadAsRasterFont"), kTrueType, 2),
      Keyword("TrueTypeNative", trueType, WSTR("psk:DownloadAsNativeTrueTypeFont"), kTrueType, 3),
      Keyword("TrueTypeUnlisted", trueType, WSTR("psk:RenderAsBitmap"), kTrueType, 4),
      Keyword("SubstitutionOff", substitution, WSTR("psk:Off"), kSubstitution, 0),
      Keyword("SubstitutionOn", substitution, WSTR("psk:On"), kSubstitution, 1),
      {"FirstOptionOnly",
       Feature(orientation, {Option(WSTR("psk:Portrait")), Option(WSTR("psk:Landscape"))}),
       {{kOrientation, 1}}},
      {"FirstOptionOnlyEvenWhenUnlisted",
       Feature(bin, {Option(WSTR("psk:Drawer")), Option(WSTR("psk:Manual"))}),
       {{kBin, 4}}},
      // The option's scored properties of the same names are not consulted,
      // and of two equal property names the later one wins.
      {"BitsPerPixelFromTheFeaturesProperties",
       Feature(
           color,
           {Option(WSTR("psk:Color"), {Scored(WSTR("psk:DeviceBitsPerPixel"), IntegerValue(1)),
                                       Scored(WSTR("psk:DriverBitsPerPixel"), IntegerValue(1))})},
           {Bits(WSTR("psk:DeviceBitsPerPixel"), 16), Bits(WSTR("psk:DriverBitsPerPixel"), 8),
            Bits(WSTR("psk:OtherBitsPerPixel"), 4), Bits(WSTR("psk:DeviceBitsPerPixel"), 24)}),
       {{kColor, 0},
        {&PrintTicketData::deviceBitsPerPixel, 24},
        {&PrintTicketData::driverBitsPerPixel, 8}}},
      {"BitsPerPixelOnlyInTheOption",
       Feature(color,
               {Option(WSTR("psk:Monochrome"), {}, {Bits(WSTR("psk:DeviceBitsPerPixel"), 1)})}),
       {{kColor, 2}}},
      {"BitsPerPixelUntypedIsZero",
       Feature(color, {Option(WSTR("psk:Color"))},
               {Property(WSTR("psk:DriverBitsPerPixel"), TextValue(WSTR("8")))}),
       {{kColor, 0}, {&PrintTicketData::driverBitsPerPixel, 0}}},
      {"MediaSizeTyped",
       Feature(mediaSize, {Option(WSTR("psk:ISOA4"),
                                  {Scored(WSTR("psk:MediaSizeWidth"), IntegerValue(210)),
                                   Scored(WSTR("psk:MediaSizeHeight"), IntegerValue(297))})}),
       {{&PrintTicketData::mediaWidth, 210}, {&PrintTicketData::mediaHeight, 297}},
       WSTR("psk:ISOA4")},
      {"MediaSizeUntypedIsZero",
       Feature(mediaSize, {Option(WSTR("psk:ISOA4"),
                                  {Scored(WSTR("psk:MediaSizeWidth"), TextValue(WSTR("210"))),
                                   Scored(WSTR("psk:MediaSizeHeight"), TextValue(WSTR("297")))})}),
       {{&PrintTicketData::mediaWidth, 0}, {&PrintTicketData::mediaHeight, 0}},
       WSTR("psk:ISOA4")},
      {"MediaSizeNameWhateverItIs",
       Feature(mediaSize, {Option(WSTR(""), {Scored(WSTR("psk:MediaSizeHeight"), IntegerValue(5))},
                                  {Bits(WSTR("psk:MediaSizeWidth"), 9)})}),
       {{&PrintTicketData::mediaHeight, 5}},
       WSTR("")},
      {"ResolutionWhateverTheOptionIsCalled",
       Feature(resolution,
               {Option(WSTR("psk:Draft"), {Scored(WSTR("psk:ResolutionX"), IntegerValue(600)),
                                           Scored(WSTR("psk:ResolutionY"), IntegerValue(1200))})}),
       {{&PrintTicketData::resolutionX, 600}, {&PrintTicketData::resolutionY, 1200}}},
      {"ScalingWithAnOption",
       Feature(WSTR("psk:PageScaling"), {Option(WSTR("psk:Custom"))}),
       {{&PrintTicketData::pageScaling, 0}}},
      {"ScalingWithoutOptions",
       Feature(WSTR("psk:PageScaling")),
       {{&PrintTicketData::pageScaling, 0}}},
      Unchanged("FeatureNameOtherCase",
                Feature(WSTR("psk:pageorientation"), {Option(WSTR("psk:Portrait"))})),
      Unchanged("UnknownFeature",
                Feature(WSTR("psk:JobCopiesAllDocuments"), {Option(WSTR("psk:Portrait"))})),
  };
}

class FeatureSettings : public testing::TestWithParam<SettingCase> {
 protected:
  // As a member it covers the whole test body, and each row gets a fixture of its own. The rows
  // are built when the tests are registered, before this scope exists, so building them cannot
  // count on it.
  qo_test::ComScope com_;
};

TEST_P(FeatureSettings, SetsTheFieldsOfItsRowAndNothingElse) {
  const SettingCase& c = GetParam();
  PrintTicketData expected = UntouchedTicket();
  // For DuplexLongEdge this sets duplex to 2 and leaves the other integer fields at 77, so a call
  // that moves a second field fails the comparison just as one that misses duplex does.
  for (const auto& [field, value] : c.changes) expected.*field = value;
  if (c.mediaSizeName != nullptr) expected.mediaSizeName = c.mediaSizeName;

  PrintTicketData ticket = UntouchedTicket();
  qoptpc::ApplyFeatureSettings(ticket, c.feature);
  ExpectTicket(ticket, expected);
}

// Makes one test for each row, such as
// Table/FeatureSettings.SetsTheFieldsOfItsRowAndNothingElse/BinManual, so that a single row can be
// run with a filter.
INSTANTIATE_TEST_SUITE_P(Table, FeatureSettings, testing::ValuesIn(SettingCases()),
                         qo_test::ByLabel());

TEST(FeatureSettingsWithoutOptions, ChangeNothing) {
  qo_test::ComScope com;
  // psk:PageScaling is not in this list because it sets its field even without an option, as the
  // ScalingWithoutOptions row expects.
  const WCHAR* const names[] = {
      WSTR("psk:DocumentCollate"),
      WSTR("psk:PageOutputColor"),
      WSTR("psk:JobDuplexAllDocumentsContiguously"),
      WSTR("psk:JobInputBin"),
      WSTR("psk:PageOrientation"),
      WSTR("psk:PageMediaSize"),
      WSTR("psk:PageResolution"),
      WSTR("psk:PageTrueTypeFontMode"),
      WSTR("psk:PageDeviceFontSubstitution"),
  };
  for (const WCHAR* name : names) {
    SCOPED_TRACE(testing::PrintToString(std::basic_string<WCHAR>(name)));
    // A new ticket for each name keeps a change made by one feature from being reported under the
    // next.
    PrintTicketData ticket = UntouchedTicket();
    // Properties of the feature do not stand in for a selected option.
    qoptpc::ApplyFeatureSettings(ticket,
                                 Feature(name, {}, {Bits(WSTR("psk:DeviceBitsPerPixel"), 24)}));
    ExpectTicket(ticket, UntouchedTicket());
  }
}

// Features are applied one by one: a later feature of the same name wins for
// what it sets, and what it leaves alone keeps the earlier value.
TEST(FeatureSettingsInSequence, LaterFeaturesOverwriteOnlyWhatTheySet) {
  qo_test::ComScope com;
  PrintTicketData ticket;
  // The order is the point of the sequence. Duplex becomes 2 and the unlisted option leaves it
  // there. Orientation becomes 1, then 2, and the feature without options keeps the 2. The media
  // size becomes 210 by 297, after which the second one brings a new name and only a width.
  const SchemaFeature sequence[] = {
      Feature(WSTR("psk:JobDuplexAllDocumentsContiguously"),
              {Option(WSTR("psk:TwoSidedLongEdge"))}),
      Feature(WSTR("psk:JobDuplexAllDocumentsContiguously"), {Option(WSTR("psk:Unlisted"))}),
      Feature(WSTR("psk:PageOrientation"), {Option(WSTR("psk:Portrait"))}),
      Feature(WSTR("psk:PageOrientation"), {Option(WSTR("psk:ReverseLandscape"))}),
      Feature(WSTR("psk:PageOrientation"), {}),
      Feature(
          WSTR("psk:PageMediaSize"),
          {Option(WSTR("psk:ISOA4"), {Scored(WSTR("psk:MediaSizeWidth"), IntegerValue(210)),
                                      Scored(WSTR("psk:MediaSizeHeight"), IntegerValue(297))})}),
      Feature(
          WSTR("psk:PageMediaSize"),
          {Option(WSTR("psk:Custom"), {Scored(WSTR("psk:MediaSizeWidth"), IntegerValue(100))})}),
  };
  for (const auto& feature : sequence) qoptpc::ApplyFeatureSettings(ticket, feature);

  EXPECT_EQ(ticket.duplex, 2);
  EXPECT_EQ(ticket.orientation, 2);
  EXPECT_EQ(Text(ticket.mediaSizeName), WSTR("psk:Custom"));
  EXPECT_EQ(ticket.mediaWidth, 100);
  // The height still comes from psk:ISOA4, since psk:Custom has no psk:MediaSizeHeight; the ticket
  // ends with the name and width of one feature and the height of another.
  EXPECT_EQ(ticket.mediaHeight, 297);
}

}  // namespace
