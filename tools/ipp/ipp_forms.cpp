/*
 * Turns a JSON object of IPP attributes into text in two forms: arguments for lp and lines for
 * ipptool. Both walk the object by name and recurse into nested collections, one through
 * OptionText, the other through the pair Attribute and FileValue. In both, an object holding lower
 * and upper counts as a range. The lp form has to choose between media and media-col, which
 * SizeAsMediaCol decides. The line form needs a syntax for each value, taken from the mapping
 * table where JSON cannot show it.
 */
#include <algorithm>
#include <optional>
#include <string>

#include "ipp_attributes.h"
#include "ipp_mapping.h"

namespace qo_ipp {
namespace {

// Characters a POSIX shell takes as they are in a word.
bool Plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_.,=:/+-@%").find(c) != std::string_view::npos;
}

std::string ShellWord(const std::string& word) {
  if (!word.empty() && std::all_of(word.begin(), word.end(), Plain)) return word;
  std::string quoted = "'";
  // Inside single quotes only the quote itself is special, so each one closes the word, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'. An empty word becomes '' and so
  // still counts as an argument.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool IsRange(const nlohmann::json& value) {
  return value.is_object() && value.contains("lower") && value.contains("upper");
}

// A value as CUPS's options write it: a collection as {name=value ...}.
std::string OptionText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  // A range has to be caught before the object case below, or {"lower":1,"upper":99} would come
  // out as a collection instead of 1-99.
  if (IsRange(value)) return value["lower"].dump() + "-" + value["upper"].dump();
  std::string text;
  if (value.is_array()) {
    for (const auto& item : value) text += (text.empty() ? "" : ",") + OptionText(item);
    return text;
  }
  if (!value.is_object()) return value.dump();
  for (const auto& [name, member] : value.items()) {
    text += (text.empty() ? "" : " ") + name + "=" + OptionText(member);
  }
  return "{" + text + "}";
}

std::string_view SyntaxName(Syntax syntax) {
  // Indexed by the enum's number, so the names must stay in the order in which Syntax declares
  // them.
  constexpr std::string_view kNames[] = {"integer", "keyword", "enum", "resolution", "collection"};
  return kNames[static_cast<std::size_t>(syntax)];
}

// The syntax that the JSON form leaves open (a number may be an enum, a
// string a resolution) is the row's, for the attribute and its -default
// and -supported; the rest shows in the value.
std::optional<Syntax> RowSyntax(std::string_view attribute) {
  for (std::string_view suffix : {"-default", "-supported"}) {
    if (attribute.ends_with(suffix)) attribute.remove_suffix(suffix.size());
  }
  for (const auto& row : kRows) {
    bool open = row.syntax == Syntax::Enum || row.syntax == Syntax::Resolution;
    if (open && row.attribute == attribute) return row.syntax;
  }
  return std::nullopt;
}

std::string_view SyntaxOf(std::string_view attribute, const nlohmann::json& value) {
  if (auto syntax = RowSyntax(attribute)) return SyntaxName(*syntax);
  // The first item speaks for the whole list; an empty list matches no case below and ends as
  // keyword.
  const nlohmann::json& first = value.is_array() && !value.empty() ? value[0] : value;
  if (IsRange(first)) return "rangeOfInteger";
  if (first.is_object()) return "collection";
  if (first.is_number_integer()) return "integer";
  if (first.is_boolean()) return "boolean";
  return "keyword";
}

std::string Attribute(std::string_view keyword, const std::string& name,
                      const nlohmann::json& value);

// A value as ipptool's files write it: a collection as { MEMBER ... }.
std::string FileValue(const nlohmann::json& value) {
  if (IsRange(value)) return value["lower"].dump() + "-" + value["upper"].dump();
  if (value.is_string()) return value.get<std::string>();
  if (!value.is_object()) return value.dump();
  std::string members;
  for (const auto& [member, inner] : value.items()) {
    members += " " + Attribute("MEMBER", member, inner);
  }
  return "{" + members + " }";
}

std::string Attribute(std::string_view keyword, const std::string& name,
                      const nlohmann::json& value) {
  std::string line = std::string(keyword) + " " + std::string(SyntaxOf(name, value)) + " " + name;
  // A single value is wrapped as a list of one so that both shapes share the loop: [20,28] gives
  // 20,28 and 20 gives 20.
  const auto& items = value.is_array() ? value : nlohmann::json::array({value});
  std::string values;
  for (const auto& item : items) values += (values.empty() ? "" : ",") + FileValue(item);
  return line + " " + values;
}

}  // namespace

bool SizeAsMediaCol(const nlohmann::json& attributes, const nlohmann::json* printer) {
  if (!attributes.contains("media-col")) return false;
  if (!attributes.contains("media")) return true;
  if (printer == nullptr) return false;
  // A printer without media-supported counts as listing nothing, so the size then goes as
  // media-col.
  const nlohmann::json& listed = printer->value("media-supported", nlohmann::json::array());
  return std::find(listed.begin(), listed.end(), attributes["media"]) == listed.end();
}

std::string LpArguments(const nlohmann::json& attributes, const nlohmann::json* printer) {
  std::string line;
  auto add = [&line](const std::string& word) { line += (line.empty() ? "" : " ") + word; };
  bool mediaCol = SizeAsMediaCol(attributes, printer);
  for (const auto& [name, value] : attributes.items()) {
    // The self-describing media name says the size that media-col repeats.
    if (name == (mediaCol ? "media" : "media-col")) continue;
    // lp takes the number of copies through -n, as a separate word.
    if (name == "copies") {
      add("-n");
      add(value.dump());
      continue;
    }
    add("-o");
    add(ShellWord(name + "=" + OptionText(value)));
  }
  return line;
}

std::string AttributeLines(const nlohmann::json& attributes) {
  std::string lines;
  for (const auto& [name, value] : attributes.items())
    lines += Attribute("ATTR", name, value) + "\n";
  return lines;
}

}  // namespace qo_ipp
