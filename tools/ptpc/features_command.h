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
// text lines); a document that does not load gets its reason for standard
// error and, in JSON, a line of its own. Trouble leaves as an exception.
Answer FeaturesAnswer(const Options& options, const std::string& path,
                      const std::string& jsonName, const std::string& shownName);

// The three tables for people, and the same as one JSON object (no line end).
void WriteFeaturesText(Draft& out, const PrintCapabilitiesData& capabilities);
void WriteFeaturesJson(Draft& out, const std::string& jsonName,
                       const PrintCapabilitiesData& capabilities);

}  // namespace ptpc
