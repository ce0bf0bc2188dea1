/*
 * Maps a print ticket to IPP job attributes while keeping account of what could not be mapped.
 * JobMapper walks the parameters, then the features, and passes values to Set, which lets the
 * first element to give an attribute keep it. Custom size parameters are held back until the
 * features show whether a custom size was chosen. With capabilities given, the result is finally
 * checked against the printer's own mapped attributes. Results gather in members, so one object
 * serves one Run.
 */
#include <algorithm>
#include <string>

#include "ipp_attributes.h"
#include "ipp_names.h"
#include "ipp_supported.h"
#include "ipp_values.h"

namespace qo_ipp {
namespace {

// Names are compared by namespace and local name, since the two documents may bind different
// prefixes to one namespace. The pointer leads into the capabilities record and is null when
// nothing matches, which OfferedOption accepts.
const SchemaFeature* OfferedFeature(const Capabilities& capabilities, const Name& name) {
  for (const auto& feature : capabilities.record.features) {
    if (SameName(Resolve(feature.name, capabilities.namespaces), name)) return &feature;
  }
  return nullptr;
}

const SchemaOption* OfferedOption(const SchemaFeature* feature, const Capabilities& capabilities,
                                  const Name& name) {
  if (feature == nullptr) return nullptr;
  for (const auto& option : feature->options) {
    if (SameName(Resolve(option.name, capabilities.namespaces), name)) return &option;
  }
  return nullptr;
}

class JobMapper {
 public:
  JobMapper(const Ticket& ticket, const Capabilities* capabilities)
      : ticket_(ticket), capabilities_(capabilities) {}

  nlohmann::json Run() {
    // Parameters come first because Option needs the custom size edges already gathered in
    // customSize_; CustomSizeParameters comes after the features because they decide
    // customSizeUsed_.
    for (std::size_t i = 0; i < ticket_.record.parameterInits.size(); ++i) Parameter(i);
    for (std::size_t i = 0; i < ticket_.record.features.size(); ++i) Feature(i);
    CustomSizeParameters();
    AddUnmappedProperties(ticket_.record.properties, ticket_.namespaces, unmapped_);
    nlohmann::json result{{"attributes", attributes_}, {"unmapped", unmapped_}};
    if (capabilities_ != nullptr) {
      // PrinterAttributes is called without defaults here; with them it would call JobAttributes
      // again.
      result["unsupported"] = KeepSupported(result["attributes"], sources_,
                                            PrinterAttributes(*capabilities_)["attributes"]);
    }
    return result;
  }

 private:
  // Two features can share an attribute: if JobDuplexAllDocumentsContiguously and DocumentDuplex
  // are both in the ticket, the earlier gives sides and the later is listed as unmapped, with the
  // path of the first in its reason.
  void Set(const std::string& attribute, nlohmann::json value, const std::string& path,
           const Name& name) {
    auto given = sources_.find(attribute);
    if (given != sources_.end()) {
      unmapped_.push_back(
          Unmapped(path, name, "'" + attribute + "' is already given by " + given->second[0]));
      return;
    }
    sources_[attribute] = {path};
    attributes_[attribute] = std::move(value);
  }

  void Parameter(std::size_t i) {
    const SchemaParameterInit& parameter = ticket_.record.parameterInits[i];
    Name name = Resolve(parameter.name, ticket_.namespaces);
    std::string path = Path("parameterInits", i);
    const Row* row = RowOf(name, Element::Parameter);
    // The two edges have no row, so they must be caught before the null check, which would list
    // them as unmapped at once.
    if (name.Is(kCustomWidth) || name.Is(kCustomHeight)) {
      customSize_.push_back({path, name});
      return;
    }
    if (row == nullptr) return unmapped_.push_back(Unmapped(path, name, WhyNoRow(name)));
    auto number = IntegerOf(parameter.value);
    if (!number) return unmapped_.push_back(Unmapped(path, name, "the value is not an integer"));
    Set(std::string(row->attribute), *number, path, name);
  }

  void Feature(std::size_t i) {
    const SchemaFeature& feature = ticket_.record.features[i];
    Name name = Resolve(feature.name, ticket_.namespaces);
    std::string path = Path("features", i);
    const Row* row = RowOf(name, Element::Feature);
    if (row == nullptr) return unmapped_.push_back(Unmapped(path, name, WhyNoRow(name)));
    if (feature.options.empty()) {
      return unmapped_.push_back(Unmapped(path, name, "no option is selected"));
    }
    for (std::size_t o = 1; o < feature.options.size(); ++o) {
      unmapped_.push_back(Unmapped(path + Path("options", o),
                                   Resolve(feature.options[o].name, ticket_.namespaces),
                                   "not the selected option (the first is)"));
    }
    Option(*row, feature, name, path + Path("options", 0));
  }

  void Option(const Row& row, const SchemaFeature& feature, const Name& featureName,
              const std::string& path) {
    const SchemaOption& option = feature.options[0];
    Name name = Resolve(option.name, ticket_.namespaces);
    OptionSource source{option, ticket_.namespaces, nullptr, nullptr,
                        &ticket_.record.parameterInits};
    if (capabilities_ != nullptr) {
      source.offered =
          OfferedOption(OfferedFeature(*capabilities_, featureName), *capabilities_, name);
      source.offeredNamespaces = &capabilities_->namespaces;
    }
    Outcome outcome = ValueOf(row, source);
    if (outcome.value.is_null()) return unmapped_.push_back(Unmapped(path, name, outcome.reason));
    Set(std::string(row.attribute), outcome.value, path, name);
    // Set may have refused this size because an earlier element gave media; media-col must then
    // stay as that element left it, so that both describe one size. Reading index 0 relies on
    // ValueOf giving a media-col only for rows whose attribute is media.
    if (outcome.mediaCol.is_null() || sources_["media"][0] != path) return;
    attributes_["media-col"] = outcome.mediaCol;
    if (name.Is("CustomMediaSize")) {
      customSizeUsed_ = true;
      for (const auto& edge : customSize_) sources_["media"].push_back(edge.first);
    }
  }

  void CustomSizeParameters() {
    if (customSizeUsed_) return;
    for (const auto& [path, name] : customSize_) {
      unmapped_.push_back(
          Unmapped(path, name, "a custom size's edge, and no psk:CustomMediaSize is selected"));
    }
  }

  const Ticket& ticket_;
  const Capabilities* capabilities_;
  nlohmann::json attributes_ = nlohmann::json::object();
  nlohmann::json unmapped_ = nlohmann::json::array();
  std::map<std::string, std::vector<std::string>> sources_;  // each attribute's elements
  std::vector<std::pair<std::string, Name>> customSize_;
  bool customSizeUsed_ = false;
};

}  // namespace

nlohmann::json JobAttributes(const Ticket& ticket, const Capabilities* capabilities) {
  return JobMapper(ticket, capabilities).Run();
}

}  // namespace qo_ipp
