/*
 * Converts a ticket or capabilities record to JSON by walking it from the top: ToJson builds the
 * outer object, List turns each vector into an array, and the ToJsonOf overloads build the
 * elements, calling List again for what is nested in them. Text and Real convert the leaves that
 * JSON cannot take as they are. Keys come out in the order written here because Json is an
 * ordered_json, so moving a line changes the output.
 */
#include "record_json.h"

#include <qo_utf8.h>

#include <cmath>

namespace ptpc {
namespace {

Json Text(const CString& text) { return QoUtf8FromCString(text); }

// Reading the number back gives the same double; non-finite values, which
// JSON cannot hold as numbers, become strings.
Json Real(double value) {
  // Left as a number, a NaN or an infinity would be dumped as null, and the two could no longer be
  // told apart.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return value;
}

// Declared ahead of List because ordinary name lookup inside a template sees just the overloads
// declared before it. A new element type needs its declaration here too.
Json ToJsonOf(const SchemaValue& value);
Json ToJsonOf(const SchemaProperty& property);
Json ToJsonOf(const SchemaScoredProperty& scored);
Json ToJsonOf(const SchemaOption& option);
Json ToJsonOf(const SchemaFeature& feature);
Json ToJsonOf(const SchemaParameterDef& definition);
Json ToJsonOf(const SchemaParameterInit& parameter);
Json ToJsonOf(const MediaSizeEntry& entry);

template <class Item>
Json List(const std::vector<Item>& items) {
  // Starting from an explicit array makes an empty vector come out as []; a default Json would
  // come out as null.
  Json list = Json::array();
  for (const auto& item : items) list.push_back(ToJsonOf(item));
  return list;
}

Json ToJsonOf(const SchemaValue& value) {
  // The type goes out as its number, and text, integer and real are all written whatever the type
  // is, so a reader has to look at type to know which of them counts.
  return Json{{"type", static_cast<std::int32_t>(value.type)},
              {"text", Text(value.text)},
              {"integer", value.integer},
              {"real", Real(value.real)}};
}

Json ToJsonOf(const SchemaProperty& property) {
  // Recurses through List, so the JSON nests as deeply as the properties do; a property without
  // children ends the recursion with an empty array.
  return Json{{"name", Text(property.name)},
              {"value", ToJsonOf(property.value)},
              {"properties", List(property.properties)}};
}

Json ToJsonOf(const SchemaScoredProperty& scored) {
  return Json{{"name", Text(scored.name)}, {"value", ToJsonOf(scored.value)}};
}

Json ToJsonOf(const SchemaOption& option) {
  return Json{{"name", Text(option.name)},
              {"constraint", static_cast<std::int32_t>(option.constraint)},
              {"scoredProperties", List(option.scoredProperties)},
              {"properties", List(option.properties)}};
}

Json ToJsonOf(const SchemaFeature& feature) {
  return Json{{"name", Text(feature.name)},
              {"properties", List(feature.properties)},
              {"options", List(feature.options)}};
}

Json ToJsonOf(const SchemaParameterDef& definition) {
  return Json{{"name", Text(definition.name)},
              {"value", ToJsonOf(definition.value)},
              {"properties", List(definition.properties)},
              {"options", List(definition.options)}};
}

Json ToJsonOf(const SchemaParameterInit& parameter) {
  return Json{{"name", Text(parameter.name)}, {"value", ToJsonOf(parameter.value)}};
}

Json ToJsonOf(const MediaSizeEntry& entry) {
  return Json{{"name", Text(entry.name)},
              {"displayName", Text(entry.displayName)},
              {"width", entry.width},
              {"height", entry.height}};
}

}  // namespace

Json ToJson(const PrintTicketData& ticket) {
  return Json{{"parameterInits", List(ticket.parameterInits)},
              {"features", List(ticket.features)},
              {"properties", List(ticket.properties)},
              {"copies", ticket.copies},
              {"devmodeSnapshot", Text(ticket.devmodeSnapshot)},
              {"collate", ticket.collate},
              {"duplex", ticket.duplex},
              {"inputBin", ticket.inputBin},
              {"orientation", ticket.orientation},
              {"pageScaling", ticket.pageScaling},
              {"trueTypeFontMode", ticket.trueTypeFontMode},
              {"deviceFontSubstitution", ticket.deviceFontSubstitution},
              {"outputColor", ticket.outputColor},
              {"deviceBitsPerPixel", ticket.deviceBitsPerPixel},
              {"driverBitsPerPixel", ticket.driverBitsPerPixel},
              {"mediaSizeName", Text(ticket.mediaSizeName)},
              {"mediaWidth", ticket.mediaWidth},
              {"mediaHeight", ticket.mediaHeight},
              {"resolutionX", ticket.resolutionX},
              {"resolutionY", ticket.resolutionY}};
}

Json ToJson(const PrintCapabilitiesData& capabilities) {
  return Json{{"parameterDefs", List(capabilities.parameterDefs)},
              {"features", List(capabilities.features)},
              {"properties", List(capabilities.properties)},
              {"mediaSizes", List(capabilities.mediaSizes)},
              {"customPrinterVersionOk", capabilities.customPrinterVersionOk},
              {"customLibraryName", Text(capabilities.customLibraryName)}};
}

}  // namespace ptpc
