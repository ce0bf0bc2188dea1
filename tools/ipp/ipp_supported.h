// Whether a job's attributes are among a printer's xxx-supported values.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace qo_ipp {

// Removes from `attributes` each value that `printer` does not offer (and
// media-col with its media), and gives them as
// [{"attribute","value","paths","message"}], `sources` naming the elements
// each attribute came from.
nlohmann::json KeepSupported(nlohmann::json& attributes,
                             const std::map<std::string, std::vector<std::string>>& sources,
                             const nlohmann::json& printer);

// Whether a printer's xxx-supported value admits `value`: one of its
// values, within its range, or, for media, within a custom size range of
// media-col-database (given the job's media-col).
bool Admits(const std::string& attribute, const nlohmann::json& value,
            const nlohmann::json& printer, const nlohmann::json& mediaCol);

}  // namespace qo_ipp
