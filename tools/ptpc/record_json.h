// The fixed JSON form of the library's records: exactly their fields, under
// their names, in declaration order.
#pragma once

#include <QoPTPCParser.h>

#include <nlohmann/json.hpp>

namespace ptpc {

using Json = nlohmann::ordered_json;

Json ToJson(const PrintTicketData& ticket);
Json ToJson(const PrintCapabilitiesData& capabilities);

}  // namespace ptpc
