/*
 * Checks a job's IPP attributes against what a printer offers and takes out those it does not.
 * KeepSupported walks the attributes object and asks Admits about each entry. Admits tries the
 * printer's list or range first, then custom media sizes, then the items of an array one by one. A
 * refused entry leaves the object and is reported with a message built by Shown.
 */
#include "ipp_supported.h"

#include <algorithm>

namespace qo_ipp {
namespace {

bool IsRange(const nlohmann::json& value) {
  return value.is_object() && value.contains("lower") && value.contains("upper");
}

bool InRange(const nlohmann::json& range, const nlohmann::json& value) {
  // Both ends count: 1 to 99 admits 1 and 99. Without the integer test, a fraction such as 1.5
  // would pass.
  return value.is_number_integer() && range["lower"] <= value && value <= range["upper"];
}

bool OneOf(const nlohmann::json& supported, const nlohmann::json& value) {
  // The range test comes first because a range is an object, which the next line would compare for
  // plain equality.
  if (IsRange(supported)) return InRange(supported, value);
  if (!supported.is_array()) return supported == value;
  return std::find(supported.begin(), supported.end(), value) != supported.end();
}

// A custom size within a range entry of media-col-database.
bool InCustomRange(const nlohmann::json& printer, const nlohmann::json& mediaCol) {
  auto database = printer.find("media-col-database");
  if (database == printer.end() || !mediaCol.is_object()) return false;
  const nlohmann::json& size = mediaCol["media-size"];
  return std::any_of(database->begin(), database->end(), [&](const nlohmann::json& entry) {
    const nlohmann::json& range = entry["media-size"];
    return IsRange(range["x-dimension"]) && IsRange(range["y-dimension"]) &&
           InRange(range["x-dimension"], size["x-dimension"]) &&
           InRange(range["y-dimension"], size["y-dimension"]);
  });
}

// A range of 1 to 99 reads "1-99", and an array of "a" and "b" reads "a,b".
std::string Shown(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (IsRange(value)) return value["lower"].dump() + "-" + value["upper"].dump();
  if (!value.is_array()) return value.dump();
  std::string text;
  for (const auto& item : value) text += (text.empty() ? "" : ",") + Shown(item);
  return text;
}

}  // namespace

bool Admits(const std::string& attribute, const nlohmann::json& value,
            const nlohmann::json& printer, const nlohmann::json& mediaCol) {
  auto supported = printer.find(attribute + "-supported");
  if (supported != printer.end() && OneOf(*supported, value)) return true;
  if (attribute == "media" && InCustomRange(printer, mediaCol)) return true;
  // The lambda below dereferences `supported`, so a missing attribute must end here.
  if (supported == printer.end() || !value.is_array()) return false;
  // A finishings value of [4] against [3,4] is not found whole but passes by its item; an empty
  // array passes too.
  return std::all_of(value.begin(), value.end(),
                     [&](const nlohmann::json& item) { return OneOf(*supported, item); });
}

nlohmann::json KeepSupported(nlohmann::json& attributes,
                             const std::map<std::string, std::vector<std::string>>& sources,
                             const nlohmann::json& printer) {
  nlohmann::json unsupported = nlohmann::json::array();
  nlohmann::json mediaCol = attributes.value("media-col", nlohmann::json());
  for (auto it = attributes.begin(); it != attributes.end();) {
    const std::string attribute = it.key();
    if (attribute == "media-col" || Admits(attribute, it.value(), printer, mediaCol)) {
      ++it;
      continue;
    }
    auto supported = printer.find(attribute + "-supported");
    std::string message =
        attribute + " " + Shown(it.value()) + " is not offered (" +
        (supported == printer.end() ? "the printer has no " + attribute + "-supported"
                                    : attribute + "-supported: " + Shown(*supported)) +
        ")";
    auto source = sources.find(attribute);
    unsupported.push_back(
        {{"attribute", attribute},
         {"value", it.value()},
         {"paths", source == sources.end() ? std::vector<std::string>() : source->second},
         {"message", message}});
    // This must come before the erase of `it`: that call returns the next entry, which may be
    // media-col itself, and erasing it afterwards would leave `it` dangling.
    if (attribute == "media") attributes.erase("media-col");
    it = attributes.erase(it);
  }
  return unsupported;
}

}  // namespace qo_ipp
