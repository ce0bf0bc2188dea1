/*
 * Reduces a capabilities record to three JSON lists. WriteFeaturesJson passes each vector to
 * WriteList with the function that turns one item into text, and the pieces go straight into the
 * caller's Draft. Facts that a document leaves out become null, so the keys of an object stay the
 * same from item to item. The text starts with a comma, so the caller must already have opened an
 * object and written a member.
 */
#include "features_json.h"

#include <optional>

#include "record_json.h"
#include "schema_view.h"

namespace ptpc {
namespace {

std::string OrNull(const SchemaValue* value) {
  return value == nullptr ? "null" : ScalarJson(*value);
}
std::string OrNull(const std::optional<CString>& text) { return text ? Quote(*text) : "null"; }

// The constraint goes out as a keyword here, while the full record in record_json.cpp writes the
// enum's number.
std::string OptionJson(const SchemaOption& option) {
  return JsonObject()
      .Add("name", Quote(option.name))
      .Add("displayName", OrNull(DisplayName(option.properties)))
      .Add("constraint", Quote(ConstraintKeyword(option.constraint)))
      .Text();
}

std::string FeatureJson(const SchemaFeature& feature) {
  std::vector<std::string> options;
  for (const auto& option : feature.options) options.push_back(OptionJson(option));
  return JsonObject()
      .Add("name", Quote(feature.name))
      .Add("displayName", OrNull(DisplayName(feature.properties)))
      .Add("options", JsonArray(options))
      .Text();
}

std::string ParameterJson(const SchemaParameterDef& definition) {
  ParameterFacts facts = FactsOf(definition);
  return JsonObject()
      .Add("name", Quote(definition.name))
      .Add("displayName", OrNull(facts.displayName))
      .Add("dataType", OrNull(facts.dataType))
      .Add("minValue", OrNull(facts.minValue))
      .Add("maxValue", OrNull(facts.maxValue))
      .Add("multiple", OrNull(facts.multiple))
      .Add("minLength", OrNull(facts.minLength))
      .Add("maxLength", OrNull(facts.maxLength))
      .Add("unit", OrNull(facts.unit))
      .Add("default", OrNull(facts.defaultValue))
      .Text();
}

// The display name is a plain string in the record, so an empty one shows as "" and not as null,
// unlike those of features and options.
std::string MediaSizeJson(const MediaSizeEntry& size) {
  return JsonObject()
      .Add("name", Quote(size.name))
      .Add("displayName", Quote(size.displayName))
      .Add("width", std::to_string(size.width))
      .Add("height", std::to_string(size.height))
      .Add("widthMm", Millimetres(size.width))
      .Add("heightMm", Millimetres(size.height))
      .Text();
}

// Each item's JSON, into the draft of the whole line.
template <class Item, class ToText>
void WriteList(Draft& out, const std::vector<Item>& items, ToText toText) {
  out.Put('[');
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.Put(',');
    out.Write(toText(items[i]));
  }
  out.Put(']');
}

}  // namespace

// Works in integers throughout, so no rounding creeps in as it could with a double.
std::string Millimetres(std::int32_t microns) {
  // Widened before it is negated, as -2147483648 has no positive counterpart in 32 bits.
  std::int64_t magnitude = microns < 0 ? -std::int64_t{microns} : microns;
  // The sign is written apart from the quotient, which would lose it below one millimetre: -500
  // gives "-0" here and "-0.5" in the end.
  std::string text = (microns < 0 ? "-" : "") + std::to_string(magnitude / 1000);
  // Adding 1000 keeps the leading zeros: 210025 leaves 25, which becomes "1025" and then "025",
  // for 210.025.
  std::string fraction = std::to_string(1000 + magnitude % 1000).substr(1);
  // For "000" nothing is found, and npos + 1 wraps to 0, so the whole fraction goes and no point
  // is written.
  fraction.erase(fraction.find_last_not_of('0') + 1);
  return fraction.empty() ? text : text + "." + fraction;
}


void WriteFeaturesJson(Draft& out, const PrintCapabilitiesData& capabilities) {
  out.Write(",\"features\":");
  WriteList(out, capabilities.features, FeatureJson);
  out.Write(",\"parameters\":");
  WriteList(out, capabilities.parameterDefs, ParameterJson);
  out.Write(",\"mediaSizes\":");
  WriteList(out, capabilities.mediaSizes, MediaSizeJson);
}

}  // namespace ptpc
