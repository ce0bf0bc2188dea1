/*
 * Writes the library's records as JSON text, field by field into a Draft, without building a tree
 * of the whole. WriteJson drives a JsonWriter, whose Of overloads pick the form by type and call
 * one another for nested pieces. ToJson runs the same overloads on a single piece, so it reads the
 * same alone as inside its record. The JSON library is used just for strings and finite reals.
 * Begin, Field and End must come in that order, since the writer does not track whether a comma is
 * due.
 */
#include "record_json.h"

#include <qo_utf8.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace ptpc {
namespace {

using Json = nlohmann::ordered_json;

// Each record's fields in declaration order: Begin writes the first,
// Field each further one, End closes the object.
class JsonWriter {
 public:
  explicit JsonWriter(Draft& out) : out_(out) {}

  // The value's type alone chooses the overload of Of. A field of a new type needs its own, or it
  // may convert in silence: a bool would promote to an integer and print as 1 or 0.
  template <class Value>
  void Begin(std::string_view key, const Value& value) {
    out_.Put('{');
    Key(key);
    Of(value);
  }
  template <class Value>
  void Field(std::string_view key, const Value& value) {
    out_.Put(',');
    Key(key);
    Of(value);
  }
  void End() { out_.Put('}'); }

  // The longest int32, -2147483648, takes 11 characters, so 16 suffice and the error code need not
  // be read. to_chars adds no terminator, hence the length taken from result.ptr.
  void Of(std::int32_t number) {
    char digits[16];
    auto result = std::to_chars(std::begin(digits), std::end(digits), number);
    out_.Write(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
  }
  // Enums go out as their numbers, so renumbering one changes the output.
  void Of(OptionConstraint constraint) { Of(static_cast<std::int32_t>(constraint)); }
  void Of(SchemaValueType type) { Of(static_cast<std::int32_t>(type)); }
  void Of(const CString& text) { out_.Write(JsonString(QoUtf8FromCString(text))); }
  void Of(double value) { out_.Write(RealJson(value)); }
  // Serves a vector of whatever type has an overload, including those declared further down, as
  // member bodies see the whole class. An empty vector gives [].
  template <class Item>
  void Of(const std::vector<Item>& items) {
    out_.Put('[');
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out_.Put(',');
      Of(items[i]);
    }
    out_.Put(']');
  }

  // Text, integer and real are all written whatever the type is, so the object's shape is fixed.
  void Of(const SchemaValue& value) {
    Begin("type", value.type);
    Field("text", value.text);
    Field("integer", value.integer);
    Field("real", value.real);
    End();
  }
  void Of(const SchemaProperty& property) {
    Begin("name", property.name);
    Field("value", property.value);
    Field("properties", property.properties);
    End();
  }
  void Of(const SchemaScoredProperty& scored) {
    Begin("name", scored.name);
    Field("value", scored.value);
    End();
  }
  void Of(const SchemaOption& option) {
    Begin("name", option.name);
    Field("constraint", option.constraint);
    Field("scoredProperties", option.scoredProperties);
    Field("properties", option.properties);
    End();
  }
  void Of(const SchemaFeature& feature) {
    Begin("name", feature.name);
    Field("properties", feature.properties);
    Field("options", feature.options);
    End();
  }
  void Of(const SchemaParameterDef& definition) {
    Begin("name", definition.name);
    Field("value", definition.value);
    Field("properties", definition.properties);
    Field("options", definition.options);
    End();
  }
  void Of(const SchemaParameterInit& parameter) {
    Begin("name", parameter.name);
    Field("value", parameter.value);
    End();
  }
  void Of(const MediaSizeEntry& entry) {
    Begin("name", entry.name);
    Field("displayName", entry.displayName);
    Field("width", entry.width);
    Field("height", entry.height);
    End();
  }

 private:
  // Keys are the records' field names: plain ASCII, nothing to escape.
  void Key(std::string_view key) {
    out_.Put('"');
    out_.Write(key);
    out_.Write("\":");
  }

  // Borrowed: the Draft must outlive the writer.
  Draft& out_;
};

template <class Piece>
std::string PieceJson(const Piece& piece) {
  Draft out;
  JsonWriter(out).Of(piece);
  // Take empties the Draft by moving its text out, which suits a Draft that ends here.
  return out.Take();
}

}  // namespace

std::string ToJson(const SchemaValue& value) { return PieceJson(value); }
std::string ToJson(const SchemaProperty& property) { return PieceJson(property); }
std::string ToJson(const SchemaScoredProperty& scored) { return PieceJson(scored); }
std::string ToJson(const SchemaOption& option) { return PieceJson(option); }
std::string ToJson(const SchemaFeature& feature) { return PieceJson(feature); }
std::string ToJson(const SchemaParameterDef& definition) { return PieceJson(definition); }
std::string ToJson(const SchemaParameterInit& parameter) { return PieceJson(parameter); }

// JSON has no form for NaN or the infinities, and the library would write null for each, losing
// which it was. They go out as strings instead, so a reader of a real must accept a string as well
// as a number.
std::string RealJson(double value) {
  if (std::isnan(value)) return "\"NaN\"";
  if (std::isinf(value)) return value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  return JsonNumber(value);
}

void WriteJson(Draft& out, const PrintTicketData& ticket) {
  JsonWriter json(out);
  // Begin opens the object and each Field puts its comma first, so a field added above this one
  // must take over Begin.
  json.Begin("parameterInits", ticket.parameterInits);
  json.Field("features", ticket.features);
  json.Field("properties", ticket.properties);
  json.Field("copies", ticket.copies);
  json.Field("devmodeSnapshot", ticket.devmodeSnapshot);
  json.Field("collate", ticket.collate);
  json.Field("duplex", ticket.duplex);
  json.Field("inputBin", ticket.inputBin);
  json.Field("orientation", ticket.orientation);
  json.Field("pageScaling", ticket.pageScaling);
  json.Field("trueTypeFontMode", ticket.trueTypeFontMode);
  json.Field("deviceFontSubstitution", ticket.deviceFontSubstitution);
  json.Field("outputColor", ticket.outputColor);
  json.Field("deviceBitsPerPixel", ticket.deviceBitsPerPixel);
  json.Field("driverBitsPerPixel", ticket.driverBitsPerPixel);
  json.Field("mediaSizeName", ticket.mediaSizeName);
  json.Field("mediaWidth", ticket.mediaWidth);
  json.Field("mediaHeight", ticket.mediaHeight);
  json.Field("resolutionX", ticket.resolutionX);
  json.Field("resolutionY", ticket.resolutionY);
  json.End();
}

void WriteJson(Draft& out, const PrintCapabilitiesData& capabilities) {
  JsonWriter json(out);
  json.Begin("parameterDefs", capabilities.parameterDefs);
  json.Field("features", capabilities.features);
  json.Field("properties", capabilities.properties);
  // Empty lists are written too: a record without sizes still has "mediaSizes":[].
  json.Field("mediaSizes", capabilities.mediaSizes);
  json.Field("customPrinterVersionOk", capabilities.customPrinterVersionOk);
  json.Field("customLibraryName", capabilities.customLibraryName);
  json.End();
}

// The text must be valid UTF-8, as dump throws on anything else. Bytes of unknown encoding belong
// in JsonStringOfAnyBytes.
std::string JsonString(std::string text) { return Json(std::move(text)).dump(); }

std::string JsonStringOfAnyBytes(std::string text) {
  // Invalid bytes become U+FFFD instead of raising an exception, so two different inputs can come
  // out alike. The first three arguments are the defaults, given to reach the fourth.
  return Json(std::move(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The digits read back as the same double, and a whole value keeps its point: 3 gives 3.0. A value
// that is not finite would become null, so RealJson deals with those before it calls this.
std::string JsonNumber(double value) { return Json(value).dump(); }

}  // namespace ptpc
