#include "features_command.h"

#include <memory>
#include <optional>

#include "columns.h"
#include "input.h"
#include "load_check.h"
#include "record_json.h"
#include "schema_view.h"

namespace ptpc {
namespace {

// Longer cells (a devmode snapshot as a default) are cut, so that one value
// does not push the table off the screen.
constexpr std::size_t kLongCell = 40;

std::string CutCell(const CString& text) {
  if (CharacterCount(text) <= kLongCell) return Utf8(text);
  return Utf8(FirstCharacters(text, kLongCell)) + "\u2026";
}

std::string Cell(const SchemaValue* value) {
  if (value == nullptr) return "";
  bool text = value->type == SchemaValueType::String || value->type == SchemaValueType::QName;
  if (!text) return PlainValue(*value);
  return value->text.IsEmpty() && value->type == SchemaValueType::String ? "\"\""
                                                                          : CutCell(value->text);
}

std::string Cell(const std::optional<CString>& text) { return text ? CutCell(*text) : ""; }

std::string Span(const SchemaValue* low, const SchemaValue* high) {
  if (low == nullptr && high == nullptr) return "";
  return Cell(low) + ".." + Cell(high);
}

std::string RangeCell(const ParameterFacts& facts) {
  std::string values = Span(facts.minValue, facts.maxValue);
  std::string lengths = Span(facts.minLength, facts.maxLength);
  if (lengths.empty()) return values;
  return values.empty() ? "length " + lengths : values + ", length " + lengths;
}

// Microns as millimetres, exactly: 215900 is 215.9, 210000 is 210.
std::string Millimetres(std::int32_t microns) {
  std::int64_t magnitude = microns < 0 ? -std::int64_t{microns} : microns;
  std::string text = (microns < 0 ? "-" : "") + std::to_string(magnitude / 1000);
  std::string fraction = std::to_string(1000 + magnitude % 1000).substr(1);
  fraction.erase(fraction.find_last_not_of('0') + 1);
  return fraction.empty() ? text : text + "." + fraction;
}

void Heading(Output& out, const char* name, std::size_t count) {
  out.Write(name);
  out.Write(" (" + std::to_string(count) + ")\n");
}

void WriteOptionsTable(Output& out, const std::vector<SchemaFeature>& features) {
  Heading(out, "features", features.size());
  Table table({"feature / option", "display name", "constraint"}, {});
  for (const auto& feature : features) {
    table.Add({ShownName(feature.name), Cell(DisplayName(feature.properties))});
    for (const auto& option : feature.options) {
      std::string constraint =
          option.constraint == OptionConstraint::None ? "" : ConstraintKeyword(option.constraint);
      table.Add({"  " + ShownName(option.name), Cell(DisplayName(option.properties)), constraint});
    }
  }
  if (!table.Empty()) table.Write(out, 2);
}

void WriteParametersTable(Output& out, const std::vector<SchemaParameterDef>& definitions) {
  Heading(out, "parameters", definitions.size());
  Table table({"name", "display name", "type", "range", "multiple", "unit", "default"}, {});
  for (const auto& definition : definitions) {
    ParameterFacts facts = FactsOf(definition);
    table.Add({ShownName(definition.name), Cell(facts.displayName), Cell(facts.dataType),
               RangeCell(facts), Cell(facts.multiple), Cell(facts.unit), Cell(facts.defaultValue)});
  }
  if (!table.Empty()) table.Write(out, 2);
}

void WriteMediaSizesTable(Output& out, const std::vector<MediaSizeEntry>& sizes) {
  Heading(out, "media sizes", sizes.size());
  Table table({"name", "display name", "width µm", "height µm", "width mm", "height mm"},
              {false, false, true, true, true, true});
  for (const auto& size : sizes) {
    table.Add({ShownName(size.name), CutCell(size.displayName), std::to_string(size.width),
               std::to_string(size.height), Millimetres(size.width), Millimetres(size.height)});
  }
  if (!table.Empty()) table.Write(out, 2);
}

Json OrNull(const SchemaValue* value) { return value == nullptr ? Json() : ScalarJson(*value); }
Json OrNull(const std::optional<CString>& text) { return text ? Json(Utf8(*text)) : Json(); }

Json FeaturesJson(const std::vector<SchemaFeature>& features) {
  Json list = Json::array();
  for (const auto& feature : features) {
    Json options = Json::array();
    for (const auto& option : feature.options) {
      options.push_back({{"name", Utf8(option.name)},
                         {"displayName", OrNull(DisplayName(option.properties))},
                         {"constraint", ConstraintKeyword(option.constraint)}});
    }
    list.push_back({{"name", Utf8(feature.name)},
                    {"displayName", OrNull(DisplayName(feature.properties))},
                    {"options", std::move(options)}});
  }
  return list;
}

Json ParametersJson(const std::vector<SchemaParameterDef>& definitions) {
  Json list = Json::array();
  for (const auto& definition : definitions) {
    ParameterFacts facts = FactsOf(definition);
    list.push_back({{"name", Utf8(definition.name)},
                    {"displayName", OrNull(facts.displayName)},
                    {"dataType", OrNull(facts.dataType)},
                    {"minValue", OrNull(facts.minValue)},
                    {"maxValue", OrNull(facts.maxValue)},
                    {"multiple", OrNull(facts.multiple)},
                    {"minLength", OrNull(facts.minLength)},
                    {"maxLength", OrNull(facts.maxLength)},
                    {"unit", OrNull(facts.unit)},
                    {"default", OrNull(facts.defaultValue)}});
  }
  return list;
}

Json MediaSizesJson(const std::vector<MediaSizeEntry>& sizes) {
  Json list = Json::array();
  for (const auto& size : sizes) {
    list.push_back({{"name", Utf8(size.name)},
                    {"displayName", Utf8(size.displayName)},
                    {"width", size.width},
                    {"height", size.height},
                    {"widthMm", size.width / 1000.0},
                    {"heightMm", size.height / 1000.0}});
  }
  return list;
}

}  // namespace

void WriteFeaturesText(Output& out, const PrintCapabilitiesData& capabilities) {
  WriteOptionsTable(out, capabilities.features);
  WriteParametersTable(out, capabilities.parameterDefs);
  WriteMediaSizesTable(out, capabilities.mediaSizes);
}

void WriteFeaturesJson(Output& out, const std::string& jsonName,
                       const PrintCapabilitiesData& capabilities) {
  out.Write("{\"file\":");
  out.Write(jsonName);
  out.Write(",\"features\":");
  out.Write(Dump(FeaturesJson(capabilities.features)));
  out.Write(",\"parameters\":");
  out.Write(Dump(ParametersJson(capabilities.parameterDefs)));
  out.Write(",\"mediaSizes\":");
  out.Write(Dump(MediaSizesJson(capabilities.mediaSizes)));
  out.Put('}');
}

int PrintFeatures(const Options& options, Output& out, std::FILE* err, const std::string& path,
                  const std::string& jsonName) {
  IStreamPtr stream = ReadDocument(path, options.maxSize);
  if (auto failure = CheckLoads(stream)) {
    std::string line = FailureLine(std::string(LocationName(path)), *failure);
    Complain(err, {line});
    if (options.format == Format::Json) {
      out.Write("{\"file\":" + jsonName + ",\"error\":" + JsonStringOfAnyBytes(line) + "}\n");
    }
    return kNotLoaded;
  }
  std::unique_ptr<PrintCapabilitiesData> capabilities(getPrintCapabilities(stream, false));
  if (options.format == Format::Json) {
    WriteFeaturesJson(out, jsonName, *capabilities);
    out.Put('\n');
    return kOk;
  }
  if (options.withFilename || options.files.size() > 1) {
    out.Write("== ");
    out.Write(LocationName(path));
    out.Put('\n');
  }
  WriteFeaturesText(out, *capabilities);
  return kOk;
}

}  // namespace ptpc
