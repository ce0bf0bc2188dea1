/*
 * Works out the IPP value that one Print Schema option has under a table row. ValueOf picks a
 * helper by the row's rule; the helpers match names in the row's table or read properties through
 * Property. Names are compared only after Resolve has applied the namespaces of the document they
 * stand in. A helper that finds nothing usable returns a null value with a reason.
 */
#include "ipp_values.h"

#include <algorithm>

#include "ipp_media.h"
#include "ipp_names.h"

namespace qo_ipp {
namespace {

// Scored properties are searched before plain ones and the first match wins. The pointer leads
// into `option`, so it lives only as long as the option does.
const SchemaValue* ValueIn(const SchemaOption& option, const Namespaces& namespaces,
                           std::string_view keyword) {
  for (const auto& scored : option.scoredProperties) {
    if (Resolve(scored.name, namespaces).Is(keyword)) return &scored.value;
  }
  for (const auto& property : option.properties) {
    if (Resolve(property.name, namespaces).Is(keyword)) return &property.value;
  }
  return nullptr;
}

// A psf:ParameterRef leaves a property without a value.
bool Given(const SchemaValue& value) {
  return value.type != SchemaValueType::String || !value.text.IsEmpty();
}

// A value of the option, or of the printer's option of its name; the
// namespaces are those of the document the value was found in.
struct Found {
  const SchemaValue* value = nullptr;
  const Namespaces* namespaces = nullptr;
};

// The printer's own option, where there is one, says what the option it
// names does; a ticket's values count where it says nothing.
Found Property(const OptionSource& source, std::string_view keyword) {
  // Whoever sets `offered` must set `offeredNamespaces` too, as it is dereferenced here unchecked.
  // A property the printer names without a value falls through to the ticket.
  if (source.offered != nullptr) {
    const SchemaValue* value = ValueIn(*source.offered, *source.offeredNamespaces, keyword);
    if (value != nullptr && Given(*value)) return {value, source.offeredNamespaces};
  }
  const SchemaValue* value = ValueIn(source.option, source.namespaces, keyword);
  if (value != nullptr && Given(*value)) return {value, &source.namespaces};
  return {};
}

// The source is chosen before the type is looked at: a printer's property that holds text gives
// nullopt, even where the ticket has an integer.
std::optional<std::int64_t> IntegerProperty(const OptionSource& source, std::string_view keyword) {
  Found found = Property(source, keyword);
  return found.value == nullptr ? std::nullopt : IntegerOf(*found.value);
}

const OptionValue* InTable(const Row& row, const Name& name) {
  // The table is matched by local name alone, so a vendor's option that shares a local name with a
  // keyword has to be turned away first.
  if (!name.IsKeyword()) return nullptr;
  auto found = std::find_if(row.options.begin(), row.options.end(),
                            [&](const OptionValue& value) { return value.option == name.local; });
  return found == row.options.end() ? nullptr : &*found;
}

std::string NoValue(const Name& name) {
  // An unresolved name has no namespace to judge, so its own problem is reported before the other
  // two cases.
  if (!name.uri) return name.problem;
  if (name.IsKeyword()) return "no IPP value stands for this option";
  return "vendor-defined option: not in the Print Schema keywords namespace";
}

Outcome FromTable(const Row& row, const OptionSource& source, bool number) {
  Name name = Resolve(source.option.name, source.namespaces);
  const OptionValue* value = InTable(row, name);
  if (value == nullptr) return {nullptr, nullptr, NoValue(name)};
  // For finishings the number is wrapped in an array, so 4 becomes [4]; under other attributes it
  // stays a bare 4.
  if (number)
    return {row.attribute == "finishings" ? nlohmann::json::array({value->number})
                                          : nlohmann::json(value->number),
            nullptr, ""};
  return {value->keyword, nullptr, ""};
}

std::optional<std::int64_t> Parameter(const OptionSource& source, std::string_view keyword) {
  if (source.parameters == nullptr) return std::nullopt;
  for (const auto& parameter : *source.parameters) {
    // The first parameter of that name settles the answer, even when its value is not an integer.
    if (Resolve(parameter.name, source.namespaces).Is(keyword)) return IntegerOf(parameter.value);
  }
  return std::nullopt;
}

Outcome Media(const OptionSource& source) {
  auto width = IntegerProperty(source, "MediaSizeWidth");
  auto height = IntegerProperty(source, "MediaSizeHeight");
  // A custom size refers to the parameters that carry its edges.
  if (!width) width = Parameter(source, kCustomWidth);
  if (!height) height = Parameter(source, kCustomHeight);
  // Zero and negative edges stop here, before the conversion from microns.
  if (!width || !height || *width <= 0 || *height <= 0) {
    return {nullptr, nullptr, "no width and height in microns"};
  }
  MediaSize size = FromMicrons(*width, *height);
  std::string name = MediaName(size);
  if (name.empty()) return {nullptr, nullptr, "the size has no PWG name"};
  // The name and the media-col come from the same MediaSize, so the two always describe one size.
  return {name, MediaCol(size.x, size.y), ""};
}

Outcome Resolution(const OptionSource& source) {
  auto x = IntegerProperty(source, "ResolutionX");
  auto y = IntegerProperty(source, "ResolutionY");
  if (!x || *x <= 0) return {nullptr, nullptr, "no psk:ResolutionX in dots per inch"};
  // A missing or non-positive Y takes the value of X: 600 alone gives "600x600dpi".
  if (!y || *y <= 0) y = x;
  return {std::to_string(*x) + "x" + std::to_string(*y) + "dpi", nullptr, ""};
}

Outcome PagesPerSheet(const OptionSource& source) {
  auto pages = IntegerProperty(source, "PagesPerSheet");
  if (!pages || *pages <= 0) return {nullptr, nullptr, "no psk:PagesPerSheet"};
  return {*pages, nullptr, ""};
}

Outcome ColorMode(const Row& row, const OptionSource& source) {
  Outcome outcome = FromTable(row, source, false);
  // A failed lookup has a null value, which differs from "monochrome", so it leaves here with its
  // reason intact.
  if (outcome.value != "monochrome") return outcome;
  if (!Resolve(source.option.name, source.namespaces).Is("Monochrome")) return outcome;
  // Only the Monochrome option at one bit per pixel becomes bi-level; a missing depth compares
  // unequal to 1 and keeps "monochrome".
  if (IntegerProperty(source, "DeviceBitsPerPixel") == 1) outcome.value = "bi-level";
  return outcome;
}

Outcome BinType(const Row& row, const OptionSource& source) {
  Found found = Property(source, "BinType");
  if (found.value == nullptr) return {nullptr, nullptr, "no psk:BinType says what the bin is"};
  // The property's text is itself a prefixed name. The same prefix may mean different things in
  // the ticket and in the printer's document, so it is resolved with the namespaces that came with
  // the value.
  Name type = Resolve(found.value->text, *found.namespaces);
  const OptionValue* value = InTable(row, type);
  if (value == nullptr) return {nullptr, nullptr, "no IPP value stands for its psk:BinType"};
  return {value->keyword, nullptr, ""};
}

}  // namespace

std::optional<std::int64_t> IntegerOf(const SchemaValue& value) {
  // Text is not converted: a string "600" gives nullopt.
  if (value.type != SchemaValueType::Integer) return std::nullopt;
  return value.integer;
}

nlohmann::json MediaCol(int x, int y) {
  // InCustomRange in ipp_supported.cpp reads these same keys, so the shape must change in both
  // places.
  return {{"media-size", {{"x-dimension", x}, {"y-dimension", y}}}};
}

Outcome ValueOf(const Row& row, const OptionSource& source) {
  switch (row.rule) {
    case Rule::Keyword:
      return FromTable(row, source, false);
    case Rule::Enum:
      return FromTable(row, source, true);
    case Rule::MediaSize:
      return Media(source);
    case Rule::Resolution:
      return Resolution(source);
    case Rule::PagesPerSheet:
      return PagesPerSheet(source);
    case Rule::ColorMode:
      return ColorMode(row, source);
    case Rule::BinType:
      return BinType(row, source);
    // Rows with this rule take their value from a parameter, so an option gets only the reason
    // below.
    case Rule::Integer:
      break;
  }
  return {nullptr, nullptr, "a parameter, not an option"};
}

}  // namespace qo_ipp
