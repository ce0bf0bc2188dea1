#include <span>

#include "ticket/ticket_steps.h"

namespace qoptpc {
namespace {

using TicketField = std::int32_t PrintTicketData::*;

struct Keyword {
  const WCHAR* name;
  std::int32_t code;
};

// The code of the first equal keyword; an unlisted one gives `otherwise`, or
// leaves the field as it is when there is none.
struct KeywordField {
  TicketField field;
  std::span<const Keyword> keywords;
  bool hasOtherwise;
  std::int32_t otherwise;
};

constexpr Keyword kCollate[] = {{WSTR("psk:Collated"), 0}};
constexpr Keyword kOutputColor[] = {{WSTR("psk:Monochrome"), 2}, {WSTR("psk:Color"), 0}};
constexpr Keyword kDuplex[] = {
    {WSTR("psk:OneSided"), 0}, {WSTR("psk:TwoSidedShortEdge"), 1}, {WSTR("psk:TwoSidedLongEdge"), 2}};
constexpr Keyword kInputBin[] = {{WSTR("psk:AutoSelect"), 0},
                                 {WSTR("psk:Manual"), 1},
                                 {WSTR("psk:Cassette"), 2},
                                 {WSTR("psk:Tractor"), 3}};
constexpr Keyword kOrientation[] = {{WSTR("psk:Portrait"), 1},
                                    {WSTR("psk:Landscape"), 0},
                                    {WSTR("psk:ReversePortrait"), 3},
                                    {WSTR("psk:ReverseLandscape"), 2}};
constexpr Keyword kTrueTypeFontMode[] = {{WSTR("psk:Automatic"), 0},
                                         {WSTR("psk:DownloadAsOutlineFont"), 1},
                                         {WSTR("psk:DownloadAsRasterFont"), 2},
                                         {WSTR("psk:DownloadAsNativeTrueTypeFont"), 3}};
constexpr Keyword kDeviceFontSubstitution[] = {{WSTR("psk:Off"), 0}};

constexpr KeywordField kCollateField{&PrintTicketData::collate, kCollate, true, 1};
constexpr KeywordField kOutputColorField{&PrintTicketData::outputColor, kOutputColor, true, 1};
constexpr KeywordField kDuplexField{&PrintTicketData::duplex, kDuplex, false, 0};
constexpr KeywordField kInputBinField{&PrintTicketData::inputBin, kInputBin, true, 4};
constexpr KeywordField kOrientationField{&PrintTicketData::orientation, kOrientation, false, 0};
constexpr KeywordField kTrueTypeFontModeField{&PrintTicketData::trueTypeFontMode,
                                              kTrueTypeFontMode, true, 4};
constexpr KeywordField kDeviceFontSubstitutionField{&PrintTicketData::deviceFontSubstitution,
                                                    kDeviceFontSubstitution, true, 1};

// A named integer that sets a field; later entries of the same name win.
struct NamedIntegerField {
  const WCHAR* name;
  TicketField field;
};

constexpr NamedIntegerField kBitsPerPixel[] = {
    {WSTR("psk:DeviceBitsPerPixel"), &PrintTicketData::deviceBitsPerPixel},
    {WSTR("psk:DriverBitsPerPixel"), &PrintTicketData::driverBitsPerPixel}};
constexpr NamedIntegerField kMediaSize[] = {
    {WSTR("psk:MediaSizeWidth"), &PrintTicketData::mediaWidth},
    {WSTR("psk:MediaSizeHeight"), &PrintTicketData::mediaHeight}};
constexpr NamedIntegerField kResolution[] = {
    {WSTR("psk:ResolutionX"), &PrintTicketData::resolutionX},
    {WSTR("psk:ResolutionY"), &PrintTicketData::resolutionY}};

void SetFromKeyword(PrintTicketData& ticket, const KeywordField& field, const CString& name) {
  for (const auto& keyword : field.keywords) {
    if (name == keyword.name) {
      ticket.*field.field = keyword.code;
      return;
    }
  }
  if (field.hasOtherwise) ticket.*field.field = field.otherwise;
}

template <class Item>
void SetNamedIntegers(PrintTicketData& ticket, std::span<const NamedIntegerField> fields,
                      const std::vector<Item>& items) {
  for (const auto& item : items) {
    for (const auto& field : fields) {
      if (item.name == field.name) {
        ticket.*field.field = item.value.integer;
        break;
      }
    }
  }
}

template <const KeywordField& Field>
void ApplyKeyword(PrintTicketData& ticket, const SchemaFeature& feature) {
  SetFromKeyword(ticket, Field, feature.options.front().name);
}

void ApplyOutputColor(PrintTicketData& ticket, const SchemaFeature& feature) {
  SetFromKeyword(ticket, kOutputColorField, feature.options.front().name);
  SetNamedIntegers(ticket, kBitsPerPixel, feature.properties);
}

void ApplyMediaSize(PrintTicketData& ticket, const SchemaFeature& feature) {
  const SchemaOption& option = feature.options.front();
  ticket.mediaSizeName = option.name;
  SetNamedIntegers(ticket, kMediaSize, option.scoredProperties);
}

void ApplyResolution(PrintTicketData& ticket, const SchemaFeature& feature) {
  SetNamedIntegers(ticket, kResolution, feature.options.front().scoredProperties);
}

void ApplyScaling(PrintTicketData& ticket, const SchemaFeature&) { ticket.pageScaling = 0; }

struct FeatureRule {
  const WCHAR* name;
  bool needsOption;  // the first option is the selected one
  void (*apply)(PrintTicketData& ticket, const SchemaFeature& feature);
};

constexpr FeatureRule kFeatureRules[] = {
    {WSTR("psk:DocumentCollate"), true, &ApplyKeyword<kCollateField>},
    {WSTR("psk:PageOutputColor"), true, &ApplyOutputColor},
    {WSTR("psk:JobDuplexAllDocumentsContiguously"), true, &ApplyKeyword<kDuplexField>},
    {WSTR("psk:JobInputBin"), true, &ApplyKeyword<kInputBinField>},
    {WSTR("psk:PageOrientation"), true, &ApplyKeyword<kOrientationField>},
    {WSTR("psk:PageMediaSize"), true, &ApplyMediaSize},
    {WSTR("psk:PageResolution"), true, &ApplyResolution},
    {WSTR("psk:PageScaling"), false, &ApplyScaling},
    {WSTR("psk:PageTrueTypeFontMode"), true, &ApplyKeyword<kTrueTypeFontModeField>},
    {WSTR("psk:PageDeviceFontSubstitution"), true, &ApplyKeyword<kDeviceFontSubstitutionField>},
};

}  // namespace

// A recognised feature without any option has nothing selected and changes
// no field.
// The feature comes by value: the step works on a copy of its own.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void ApplyFeatureSettings(PrintTicketData& ticket, SchemaFeature feature) {
  for (const auto& rule : kFeatureRules) {
    if (feature.name != rule.name) continue;
    if (rule.needsOption && feature.options.empty()) return;
    rule.apply(ticket, feature);
    return;
  }
}

}  // namespace qoptpc
