// What a printer offers, read from its capabilities record: the features
// with their options, the parameter definitions, the media sizes.
#pragma once

#include <QoPTPCParser.h>

#include <cstdint>
#include <string>

#include "output.h"

namespace ptpc {

// The three lists as the members of a JSON object, each after a comma:
// ,"features":[...],"parameters":[...],"mediaSizes":[...].
void WriteFeaturesJson(Draft& out, const PrintCapabilitiesData& capabilities);

// Microns as millimetres, exactly: 215900 is 215.9, 210000 is 210.
std::string Millimetres(std::int32_t microns);

}  // namespace ptpc
