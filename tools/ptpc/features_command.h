// ptpc features: what a printer offers, read from its capabilities record.
#pragma once

#include <QoPTPCParser.h>

#include <cstdio>
#include <string>

#include "commands.h"
#include "output.h"

namespace ptpc {

// The features, parameter definitions and media sizes of the document at
// `path` (`jsonName` and `shownName` are its names as a JSON string and in
// text lines). A document that does not load, or is not a capabilities
// document, is trouble: its reason for standard error and, in JSON, its
// fate on a line of its own. Other trouble leaves as an exception.
Answer FeaturesAnswer(const Options& options, const std::string& path, const std::string& jsonName,
                      const std::string& shownName);

// The three tables for people, and the same as the members of a JSON
// object, each after a comma.
void WriteFeaturesText(Draft& out, const PrintCapabilitiesData& capabilities);
void WriteFeaturesJson(Draft& out, const PrintCapabilitiesData& capabilities);

}  // namespace ptpc
