/*
 * Maps a capabilities document to the attributes of an IPP printer, and optionally a default
 * ticket to their -default counterparts. PrinterMapper reads the parameter definitions and then
 * the features, collecting offered values without repeats and listing the rest with a reason. The
 * custom size is spread over two parameters and one option, so its parts are stored on the way and
 * joined by CustomRange at the end. Defaults go through JobAttributes, which in turn calls
 * PrinterAttributes without defaults, so the mutual calls end there.
 */
#include <QoPTPCParser.h>

#include <algorithm>

#include "ipp_attributes.h"
#include "ipp_media.h"
#include "ipp_names.h"
#include "ipp_values.h"

namespace qo_ipp {
namespace {

// Indexed by the number of OptionConstraint, so the order must follow that enum; Option uses an
// empty text for a number beyond the table.
constexpr const char* kConstraints[] = {"", "psk:PrintTicketSettings", "psk:AdminSettings",
                                        "psk:DeviceSettings"};

// A psf:Property of a parameter definition (psf:MinValue, ...), by local name.
std::optional<std::int64_t> Fact(const SchemaParameterDef& definition, const Namespaces& namespaces,
                                 std::string_view local) {
  for (const auto& property : definition.properties) {
    Name name = Resolve(property.name, namespaces);
    // The first property of that name decides: if its value is not an integer the result is empty,
    // and later ones are not tried.
    if (name.uri == kFrameworkNamespace && name.local == local) return IntegerOf(property.value);
  }
  return std::nullopt;
}

struct Limits {
  std::optional<std::int64_t> low;
  std::optional<std::int64_t> high;
};

class PrinterMapper {
 public:
  explicit PrinterMapper(const Capabilities& capabilities) : capabilities_(capabilities) {}

  nlohmann::json Run() {
    for (std::size_t k = 0; k < capabilities_.record.parameterDefs.size(); ++k) Definition(k);
    for (std::size_t k = 0; k < capabilities_.record.features.size(); ++k) Feature(k);
    // Has to follow both loops, which fill width_, height_ and customOption_. The sides fallback
    // below also needs the features done, and it applies too when a duplex feature is present but
    // none of its options could be offered.
    CustomRange();
    // A printer without a duplex feature prints on one side.
    if (!attributes_.contains("sides-supported"))
      attributes_["sides-supported"] = nlohmann::json::array({"one-sided"});
    AddUnmappedProperties(capabilities_.record.properties, capabilities_.namespaces, unmapped_);
    return {{"attributes", attributes_}, {"unmapped", unmapped_}};
  }

 private:
  void Offer(const std::string& attribute, const nlohmann::json& value) {
    AddTo(attribute + "-supported", value);
  }

  // Merges values in the order found: if two features map to sides and both offer one-sided,
  // sides-supported holds it once. An array is added item by item, not nested.
  void AddTo(const std::string& attribute, const nlohmann::json& value) {
    nlohmann::json& list = attributes_[attribute];
    if (list.is_null()) list = nlohmann::json::array();
    const auto& items = value.is_array() ? value : nlohmann::json::array({value});
    for (const auto& item : items) {
      if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    }
  }

  void Definition(std::size_t k) {
    const SchemaParameterDef& definition = capabilities_.record.parameterDefs[k];
    Name name = Resolve(definition.name, capabilities_.namespaces);
    std::string path = Path("parameterDefs", k);
    Limits limits{Fact(definition, capabilities_.namespaces, "MinValue"),
                  Fact(definition, capabilities_.namespaces, "MaxValue")};
    if (name.Is(kCustomWidth) || name.Is(kCustomHeight)) {
      (name.Is(kCustomWidth) ? width_ : height_) = limits;
      customPaths_.push_back({path, name});
      return;
    }
    const Row* row = RowOf(name, Element::Parameter);
    if (row == nullptr) return unmapped_.push_back(Unmapped(path, name, WhyNoRow(name)));
    if (!limits.low || !limits.high) {
      return unmapped_.push_back(Unmapped(path, name, "no integer psf:MinValue and psf:MaxValue"));
    }
    std::string attribute(row->attribute);
    // Stored directly as one object, since AddTo would put the range in a list: limits of 1 and
    // 999 give {"lower":1,"upper":999}.
    attributes_[attribute + "-supported"] = {{"lower", *limits.low}, {"upper", *limits.high}};
    if (auto fallback = Fact(definition, capabilities_.namespaces, "DefaultValue")) {
      attributes_[attribute + "-default"] = *fallback;
    }
  }

  void Feature(std::size_t k) {
    const SchemaFeature& feature = capabilities_.record.features[k];
    Name name = Resolve(feature.name, capabilities_.namespaces);
    std::string path = Path("features", k);
    const Row* row = RowOf(name, Element::Feature);
    if (row == nullptr) return unmapped_.push_back(Unmapped(path, name, WhyNoRow(name)));
    for (std::size_t o = 0; o < feature.options.size(); ++o) {
      Option(*row, feature.options[o], path + Path("options", o));
    }
  }

  void Option(const Row& row, const SchemaOption& option, const std::string& path) {
    Name name = Resolve(option.name, capabilities_.namespaces);
    // This test precedes the custom size case, so a constrained CustomMediaSize leaves
    // customOption_ empty and CustomRange offers no range for it.
    if (option.constraint != OptionConstraint::None) {
      auto index = static_cast<std::size_t>(option.constraint);
      std::string constraint = index < std::size(kConstraints) ? kConstraints[index] : "";
      return unmapped_.push_back(
          Unmapped(path, name, "constrained (" + constraint + "): not offered to a job"));
    }
    // The custom size is offered as the range of its two parameters.
    if (row.rule == Rule::MediaSize && name.Is("CustomMediaSize")) {
      customOption_ = path;
      customName_ = name;
      return;
    }
    Outcome outcome = ValueOf(row, {option, capabilities_.namespaces});
    if (outcome.value.is_null()) return unmapped_.push_back(Unmapped(path, name, outcome.reason));
    std::string attribute(row.attribute);
    Offer(attribute, outcome.value);
    if (outcome.mediaCol.is_null()) return;
    AddTo("media-col-database", outcome.mediaCol);
    AddTo("media-size-supported", outcome.mediaCol["media-size"]);
  }

  static nlohmann::json Range(const Limits& limits) {
    // Both limits must be set, which CustomRange checks first. Microns become hundredths of a
    // millimetre: 88895 gives (88895 + 5) / 10 = 8890.
    return {{"lower", Hundredths(*limits.low)}, {"upper", Hundredths(*limits.high)}};
  }

  void CustomRange() {
    bool complete = width_.low && width_.high && height_.low && height_.high;
    if (complete && !customOption_.empty()) {
      MediaSize low{Hundredths(*width_.low), Hundredths(*height_.low)};
      MediaSize high{Hundredths(*width_.high), Hundredths(*height_.high)};
      Offer("media", CustomLimitName("min", low));
      Offer("media", CustomLimitName("max", high));
      nlohmann::json range{{"x-dimension", Range(width_)}, {"y-dimension", Range(height_)}};
      AddTo("media-col-database", {{"media-size", range}});
      AddTo("media-size-supported", range);
      return;
    }
    // The option and the parameters are of use only together, so when a part is lacking, those
    // that were found are listed with the same reason. With no custom size at all, nothing is
    // listed.
    std::string why = complete ? "no psk:CustomMediaSize option offers a custom size"
                               : "the custom size's parameters give no integer range";
    if (!customOption_.empty()) unmapped_.push_back(Unmapped(customOption_, customName_, why));
    for (const auto& [path, name] : customPaths_) unmapped_.push_back(Unmapped(path, name, why));
  }

  const Capabilities& capabilities_;
  nlohmann::json attributes_ = nlohmann::json::object();
  nlohmann::json unmapped_ = nlohmann::json::array();
  Limits width_;
  Limits height_;
  std::vector<std::pair<std::string, Name>> customPaths_;
  std::string customOption_;
  Name customName_;
};

}  // namespace

nlohmann::json PrinterAttributes(const Capabilities& capabilities, const Ticket* defaults) {
  nlohmann::json result = PrinterMapper(capabilities).Run();
  if (defaults == nullptr) return result;
  nlohmann::json job = JobAttributes(*defaults, &capabilities);
  for (auto& [attribute, value] : job["attributes"].items()) {
    // The ticket's value replaces a default already taken from psf:DefaultValue: a copies-default
    // of 1 becomes 2 if the ticket's copies came out as 2.
    result["attributes"][attribute + "-default"] = value;
  }
  result["defaultsUnmapped"] = job["unmapped"];
  // Present because JobAttributes was given the capabilities; without them it adds no such list.
  result["defaultsUnsupported"] = job["unsupported"];
  return result;
}

}  // namespace qo_ipp
