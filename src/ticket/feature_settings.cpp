#include <QoPTPCCodes.h>

#include <span>

#include "ticket/ticket_steps.h"
#include "xml/find_row.h"

namespace qoptpc {
namespace {

namespace codes = QoPTPCCodes;
using TicketField = std::int32_t PrintTicketData::*;

// The code of the first option's keyword, by the field's table in the
// public codes header.
void SetCode(PrintTicketData& ticket, const codes::CodeField& field, const CString& option) {
  if (const auto* row = FindRow(field.keywords, option, &codes::KeywordCode::keyword)) {
    ticket.*field.field = row->code;
  } else if (field.hasOther) {
    ticket.*field.field = field.otherCode;
  }
}

// A named integer that sets a field; later entries of the same name win.
struct NamedIntegerField {
  const WCHAR* name;
  TicketField field;
};

constexpr NamedIntegerField kBitsPerPixel[] = {
    {OLESTR("psk:DeviceBitsPerPixel"), &PrintTicketData::deviceBitsPerPixel},
    {OLESTR("psk:DriverBitsPerPixel"), &PrintTicketData::driverBitsPerPixel}};
constexpr NamedIntegerField kMediaSize[] = {
    {OLESTR("psk:MediaSizeWidth"), &PrintTicketData::mediaWidth},
    {OLESTR("psk:MediaSizeHeight"), &PrintTicketData::mediaHeight}};
constexpr NamedIntegerField kResolution[] = {
    {OLESTR("psk:ResolutionX"), &PrintTicketData::resolutionX},
    {OLESTR("psk:ResolutionY"), &PrintTicketData::resolutionY}};

template <class Item>
void SetNamedIntegers(PrintTicketData& ticket, std::span<const NamedIntegerField> fields,
                      const std::vector<Item>& items) {
  for (const auto& item : items) {
    if (const auto* field = FindRow(fields, item.name)) ticket.*field->field = item.value.integer;
  }
}

void ApplyBitsPerPixel(PrintTicketData& ticket, const SchemaFeature& feature) {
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

void ApplyScaling(PrintTicketData& ticket, const SchemaFeature&) {
  ticket.pageScaling = codes::pageScaling::Always;
}

struct FeatureRule {
  const WCHAR* name;
  bool needsOption;              // the first option is the selected one
  const codes::CodeField* code;  // the code field that option sets, if any
  // Whatever else the feature sets; may be null.
  void (*apply)(PrintTicketData& ticket, const SchemaFeature& feature);
};

constexpr FeatureRule kFeatureRules[] = {
    {codes::kCollate.feature, true, &codes::kCollate, nullptr},
    {codes::kOutputColor.feature, true, &codes::kOutputColor, &ApplyBitsPerPixel},
    {codes::kDuplex.feature, true, &codes::kDuplex, nullptr},
    {codes::kInputBin.feature, true, &codes::kInputBin, nullptr},
    {codes::kOrientation.feature, true, &codes::kOrientation, nullptr},
    {OLESTR("psk:PageMediaSize"), true, nullptr, &ApplyMediaSize},
    {OLESTR("psk:PageResolution"), true, nullptr, &ApplyResolution},
    {OLESTR("psk:PageScaling"), false, nullptr, &ApplyScaling},
    {codes::kTrueTypeFontMode.feature, true, &codes::kTrueTypeFontMode, nullptr},
    {codes::kDeviceFontSubstitution.feature, true, &codes::kDeviceFontSubstitution, nullptr},
};

}  // namespace

// A recognised feature without any option has nothing selected and changes
// no field.
void ApplyFeatureSettings(PrintTicketData& ticket, const SchemaFeature& feature) {
  const FeatureRule* rule = FindRow(kFeatureRules, feature.name);
  if (rule == nullptr || (rule->needsOption && feature.options.empty())) return;
  if (rule->code != nullptr) SetCode(ticket, *rule->code, feature.options.front().name);
  if (rule->apply != nullptr) rule->apply(ticket, feature);
}

}  // namespace qoptpc
