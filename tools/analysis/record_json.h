// The fixed JSON form of the library's records: exactly their fields, under
// their names, in declaration order, made whole into a Draft before it is
// written: a record's JSON costs about what its text form costs.
#pragma once

#include <QoPTPCParser.h>

#include <string>

#include "output.h"

namespace ptpc {

// One JSON object, without a line end.
void WriteJson(Draft& out, const PrintTicketData& ticket);
void WriteJson(Draft& out, const PrintCapabilitiesData& capabilities);

// The same form for one piece of a record, as diff shows what was added,
// removed or changed.
std::string ToJson(const SchemaValue& value);
std::string ToJson(const SchemaProperty& property);
std::string ToJson(const SchemaScoredProperty& scored);
std::string ToJson(const SchemaOption& option);
std::string ToJson(const SchemaFeature& feature);
std::string ToJson(const SchemaParameterDef& definition);
std::string ToJson(const SchemaParameterInit& parameter);
// A real as the records write it: the number, or the string "NaN",
// "Infinity", "-Infinity", which JSON has no number for.
std::string RealJson(double value);

// UTF-8 text as a JSON string, escaped as the records' texts are.
std::string JsonString(std::string text);
// The same for text from outside (a file name, a system message): bytes
// that are not UTF-8 become U+FFFD rather than failing.
std::string JsonStringOfAnyBytes(std::string text);
// A finite double in its shortest round-trip form.
std::string JsonNumber(double value);

}  // namespace ptpc
