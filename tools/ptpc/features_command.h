// ptpc features: what a printer offers, read from its capabilities record.
#pragma once

#include <QoPTPCParser.h>

#include <cstdio>
#include <string>

#include "commands.h"
#include "output.h"

namespace ptpc {

// Prints the features, parameter definitions and media sizes of the
// document at `path` (`jsonName` is its name as a JSON string); a document
// that does not load gets its reason on `err` and, in JSON, a line of its
// own. The status of the file; trouble leaves as an exception.
int PrintFeatures(const Options& options, Output& out, std::FILE* err, const std::string& path,
                  const std::string& jsonName);

// The three tables for people, and the same as one JSON object (no line end).
void WriteFeaturesText(Output& out, const PrintCapabilitiesData& capabilities);
void WriteFeaturesJson(Output& out, const std::string& jsonName,
                       const PrintCapabilitiesData& capabilities);

}  // namespace ptpc
