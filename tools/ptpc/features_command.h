// ptpc features: what a printer offers, read from its capabilities record.
#pragma once

#include <QoPTPCParser.h>

#include <cstdio>
#include <string>

#include "commands.h"
#include "features_json.h"
#include "output.h"

namespace ptpc {

// The features, parameter definitions and media sizes of the document at
// `path` (`jsonName` and `shownName` are its names as a JSON string and in
// text lines). A document that does not load, or is not a capabilities
// document, is trouble: its reason for standard error and, in JSON, its
// fate on a line of its own. Other trouble leaves as an exception.
Answer FeaturesAnswer(const Options& options, const std::string& path, const std::string& jsonName,
                      const std::string& shownName);

// The three tables for people; features_json.h has the same as JSON.
void WriteFeaturesText(Draft& out, const PrintCapabilitiesData& capabilities);

}  // namespace ptpc
