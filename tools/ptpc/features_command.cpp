/*
 * Answers what a printer offers, as one JSON object or as three text tables, from a capabilities
 * document. The file is read and judged first, and a document that cannot be answered from leaves
 * with only its trouble lines. The tables share a set of small cell makers that turn missing
 * values into empty cells, and everything goes into a draft that the caller writes.
 */
#include "features_command.h"

#include <memory>
#include <optional>

#include "columns.h"
#include "fate.h"
#include "features_json.h"
#include "input.h"
#include "load_check.h"
#include "load_witness.h"
#include "schema_view.h"

namespace ptpc {
namespace {

// A missing value gives an empty cell, while a String that is present but empty gives a pair of
// quotes, so the two can be told apart. Types other than String and QName are written as plain
// values, without cutting.
std::string Cell(const SchemaValue* value) {
  if (value == nullptr) return "";
  bool text = value->type == SchemaValueType::String || value->type == SchemaValueType::QName;
  if (!text) return PlainValue(*value);
  return value->text.IsEmpty() && value->type == SchemaValueType::String ? "\"\""
                                                                         : CutCell(value->text);
}

std::string Cell(const std::optional<CString>& text) { return text ? CutCell(*text) : ""; }

// A missing end is left open: a low of 1 alone gives "1..", a high of 99 alone "..99". With
// neither the result is empty, which RangeCell relies on to leave the part out.
std::string Span(const SchemaValue* low, const SchemaValue* high) {
  if (low == nullptr && high == nullptr) return "";
  return Cell(low) + ".." + Cell(high);
}

// Joins the value range and the length range: values 1 to 99 and lengths 2 to 8 give "1..99,
// length 2..8", and lengths alone "length 2..8".
std::string RangeCell(const ParameterFacts& facts) {
  std::string values = Span(facts.minValue, facts.maxValue);
  std::string lengths = Span(facts.minLength, facts.maxLength);
  if (lengths.empty()) return values;
  return values.empty() ? "length " + lengths : values + ", length " + lengths;
}

void Heading(Draft& out, const char* name, std::size_t count) {
  out.Write(name);
  out.Write(" (" + std::to_string(count) + ")\n");
}

void WriteOptionsTable(Draft& out, const std::vector<SchemaFeature>& features) {
  Heading(out, "features", features.size());
  Table table({"feature / option", "display name", "constraint"}, {});
  for (const auto& feature : features) {
    table.Add({ShownName(feature.name), Cell(DisplayName(feature.properties))});
    for (const auto& option : feature.options) {
      std::string constraint =
          option.constraint == OptionConstraint::None ? "" : ConstraintKeyword(option.constraint);
      // The two leading spaces set an option under its feature, since both share the first column.
      table.Add({"  " + ShownName(option.name), Cell(DisplayName(option.properties)), constraint});
    }
  }
  // With no rows the heading stands alone, its count of 0 telling that there are none.
  if (!table.Empty()) table.Write(out, 2);
}

void WriteParametersTable(Draft& out, const std::vector<SchemaParameterDef>& definitions) {
  Heading(out, "parameters", definitions.size());
  Table table({"name", "display name", "type", "range", "multiple", "unit", "default"}, {});
  for (const auto& definition : definitions) {
    ParameterFacts facts = FactsOf(definition);
    table.Add({ShownName(definition.name), Cell(facts.displayName), Cell(facts.dataType),
               RangeCell(facts), Cell(facts.multiple), Cell(facts.unit), Cell(facts.defaultValue)});
  }
  if (!table.Empty()) table.Write(out, 2);
}

void WriteMediaSizesTable(Draft& out, const std::vector<MediaSizeEntry>& sizes) {
  Heading(out, "media sizes", sizes.size());
  // The flags go with the columns by position, true for the four numbers; a column added here
  // needs its flag too.
  Table table({"name", "display name", "width µm", "height µm", "width mm", "height mm"},
              {false, false, true, true, true, true});
  for (const auto& size : sizes) {
    table.Add({ShownName(size.name), CutCell(size.displayName), std::to_string(size.width),
               std::to_string(size.height), Millimetres(size.width), Millimetres(size.height)});
  }
  if (!table.Empty()) table.Write(out, 2);
}

}  // namespace

void WriteFeaturesText(Draft& out, const PrintCapabilitiesData& capabilities) {
  WriteOptionsTable(out, capabilities.features);
  WriteParametersTable(out, capabilities.parameterDefs);
  WriteMediaSizesTable(out, capabilities.mediaSizes);
}

Answer FeaturesAnswer(const Options& options, const std::string& path, const std::string& jsonName,
                      const std::string& shownName) {
  IStreamPtr stream = ReadDocument(path, options.maxSize);
  std::unique_ptr<PrintCapabilitiesData> capabilities;
  Verdict verdict =
      ReadAndJudge(stream, [&] { capabilities.reset(getPrintCapabilities(stream, false)); });
  stream = nullptr;  // the document's bytes go before its output is made
  Answer answer;
  // A record of defaults, or of a ticket, is not what a printer offers.
  if (!Answerable(verdict, Kind::Caps, shownName, jsonName, options.format == Format::Json,
                  answer.complaints, answer.out)) {
    // The reasons are already in the answer, put there by the check above; only the status is left
    // to set.
    answer.status = kTrouble;
    return answer;
  }
  if (options.format == Format::Json) {
    // The braces are written here, around the members that the two writers give, so one document
    // stays one line.
    answer.out.Write("{" + FateMembers(jsonName, verdict));
    WriteFeaturesJson(answer.out, *capabilities);
    answer.out.Write("}\n");
    return answer;
  }
  // A file's header comes before its tables when it was asked for or when several files would
  // otherwise run together.
  if (options.withFilename || options.files.size() > 1) {
    answer.out.Write("== " + shownName + "\n");
  }
  WriteFeaturesText(answer.out, *capabilities);
  return answer;
}

}  // namespace ptpc
