#include "record_text.h"

#include <QoPTPCCodes.h>
#include <qo_utf8.h>

#include <algorithm>
#include <vector>

#include "keyword_sources.h"
#include "record_json.h"
#include "schema_view.h"

namespace ptpc {
namespace {

constexpr std::size_t kLongText = 60;
constexpr int kFieldWidth = 24;

struct WideRange {
  char32_t first;
  char32_t last;
};

// East Asian wide and full-width characters take two columns of a terminal.
constexpr WideRange kWideRanges[] = {
    {0x1100, 0x115F}, {0x2E80, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFD},
};

std::size_t ColumnsOf(char32_t c) {
  for (const auto& range : kWideRanges) {
    if (c >= range.first && c <= range.last) return 2;
  }
  return 1;
}

// Calls `visit` with each character of UTF-16 text and the units it takes:
// a surrogate pair is one character, and so is a lone surrogate (which
// prints as U+FFFD).
template <class Visit>
void ForEachCharacter(const CString& text, Visit&& visit) {
  for (int i = 0; i < text.GetLength();) {
    char32_t c = text[i];
    bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.GetLength() && text[i + 1] >= 0xDC00 &&
                text[i + 1] < 0xE000;
    if (pair) c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    int units = pair ? 2 : 1;
    visit(c, units);
    i += units;
  }
}

// The columns that UTF-8 text takes on a terminal.
std::size_t Columns(const std::string& text) {
  std::size_t columns = 0;
  ForEachCharacter(QoCStringFromUtf8(text), [&](char32_t c, int) { columns += ColumnsOf(c); });
  return columns;
}

// How a long text is shortened: the units of its first kLongText
// characters, and how many characters it has in all.
struct Cut {
  int units = 0;
  std::size_t characters = 0;
};

Cut CutOf(const CString& text) {
  Cut cut;
  ForEachCharacter(text, [&](char32_t, int units) {
    if (cut.characters++ < kLongText) cut.units += units;
  });
  return cut;
}

// Quoted, with control characters and quotes escaped, then the kind of
// value if any; very long texts (a devmode snapshot) are cut after
// kLongText characters, never inside one, with their length in characters
// beside the kind.
std::string Quoted(const CString& text, const char* kind = nullptr) {
  Cut cut = CutOf(text);
  bool shortened = cut.characters > kLongText;
  std::string quoted = JsonString(Utf8(shortened ? text.Left(cut.units) : text));
  std::vector<std::string> notes;
  if (kind != nullptr) notes.emplace_back(kind);
  if (shortened) {
    quoted.insert(quoted.size() - 1, "\u2026");
    notes.push_back(std::to_string(cut.characters) + " characters");
  }
  for (std::size_t i = 0; i < notes.size(); ++i) quoted += (i == 0 ? " (" : ", ") + notes[i];
  return notes.empty() ? quoted : quoted + ")";
}

std::string ValueText(const SchemaValue& value) {
  switch (value.type) {
    case SchemaValueType::Integer:
      return std::to_string(value.integer) + " (integer)";
    case SchemaValueType::Real:
      return ShownReal(value.real) + " (real)";
    case SchemaValueType::QName:
      return CutName(value.text) + " (QName)";
    case SchemaValueType::String:
      break;
  }
  return Quoted(value.text, "string");
}

// The tree a line at a time, into the draft of the whole record.
class TreeWriter {
 public:
  explicit TreeWriter(Draft& out) : out_(out) {}
  void Line(int depth, const std::string& text) {
    for (int i = 0; i < depth; ++i) out_.Write("  ");
    out_.Write(text);
    out_.Put('\n');
  }
  void Field(const std::string& name, const std::string& value) {
    std::string padded = name;
    padded.resize(std::max<std::size_t>(kFieldWidth, name.size() + 1), ' ');
    Line(1, padded + value);
  }
  template <class Item, class Write>
  void List(const char* name, const std::vector<Item>& items, Write&& write) {
    Line(1, std::string(name) + " (" + std::to_string(items.size()) + ")");
    for (const auto& item : items) write(item);
  }
  void Property(int depth, const SchemaProperty& property) {
    Line(depth, CutName(property.name) + " = " + ValueText(property.value));
    for (const auto& nested : property.properties) Property(depth + 1, nested);
  }
  void Option(int depth, const SchemaOption& option) {
    std::string line = "option " + CutName(option.name);
    if (option.constraint != OptionConstraint::None) {
      line += " [" + ConstraintKeyword(option.constraint) + "]";
    }
    Line(depth, line);
    for (const auto& scored : option.scoredProperties) {
      Line(depth + 1, "scored " + CutName(scored.name) + " = " + ValueText(scored.value));
    }
    for (const auto& property : option.properties) PrefixedProperty(depth + 1, property);
  }
  template <class Record>
  void FeatureLike(const Record& record) {
    Line(2, CutName(record.name));
    for (const auto& property : record.properties) PrefixedProperty(3, property);
    for (const auto& option : record.options) Option(3, option);
  }
  void PrefixedProperty(int depth, const SchemaProperty& property) {
    Line(depth, "property " + CutName(property.name) + " = " + ValueText(property.value));
    for (const auto& nested : property.properties) Property(depth + 1, nested);
  }

 private:
  Draft& out_;
};

void WriteMediaSizes(TreeWriter& tree, const std::vector<MediaSizeEntry>& sizes) {
  tree.Line(1, "mediaSizes (" + std::to_string(sizes.size()) + ")");
  if (sizes.empty()) return;
  std::vector<std::vector<std::string>> rows = {{"name", "displayName", "width", "height"}};
  for (const auto& size : sizes) {
    rows.push_back({CutName(size.name), CutName(size.displayName), std::to_string(size.width),
                    std::to_string(size.height)});
  }
  std::vector<std::size_t> widths(4, 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Columns(row[c]));
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      std::string pad(widths[c] - Columns(row[c]), ' ');
      bool number = c >= 2 && &row != &rows.front();
      line += number ? pad + row[c] : row[c] + (c + 1 < row.size() ? pad : "");
      if (c + 1 < row.size()) line += "  ";
    }
    tree.Line(2, line);
  }
}

}  // namespace

void WriteText(Draft& out, const PrintTicketData& ticket) {
  TreeWriter tree(out);
  tree.Line(0, "PrintTicket");
  std::map<std::string, CString> sources = KeywordSources(ticket);
  auto code = [&](const QoPTPCCodes::CodeField& field) {
    std::string value = std::to_string(ticket.*field.field);
    if (auto source = sources.find(field.name); source != sources.end()) {
      value += " (" + CutName(source->second) + ")";
    }
    tree.Field(field.name, value);
  };
  tree.Field("copies", std::to_string(ticket.copies));
  tree.Field("devmodeSnapshot", Quoted(ticket.devmodeSnapshot));
  code(QoPTPCCodes::kCollate);
  code(QoPTPCCodes::kDuplex);
  code(QoPTPCCodes::kInputBin);
  code(QoPTPCCodes::kOrientation);
  tree.Field("pageScaling", std::to_string(ticket.pageScaling));
  code(QoPTPCCodes::kTrueTypeFontMode);
  code(QoPTPCCodes::kDeviceFontSubstitution);
  code(QoPTPCCodes::kOutputColor);
  tree.Field("deviceBitsPerPixel", std::to_string(ticket.deviceBitsPerPixel));
  tree.Field("driverBitsPerPixel", std::to_string(ticket.driverBitsPerPixel));
  tree.Field("mediaSizeName", CutName(ticket.mediaSizeName));
  tree.Field("mediaWidth", std::to_string(ticket.mediaWidth));
  tree.Field("mediaHeight", std::to_string(ticket.mediaHeight));
  tree.Field("resolutionX", std::to_string(ticket.resolutionX));
  tree.Field("resolutionY", std::to_string(ticket.resolutionY));
  tree.List("parameterInits", ticket.parameterInits, [&](const SchemaParameterInit& parameter) {
    tree.Line(2, CutName(parameter.name) + " = " + ValueText(parameter.value));
  });
  tree.List("features", ticket.features, [&](const SchemaFeature& f) { tree.FeatureLike(f); });
  tree.List("properties", ticket.properties,
            [&](const SchemaProperty& property) { tree.Property(2, property); });
}

void WriteText(Draft& out, const PrintCapabilitiesData& capabilities) {
  TreeWriter tree(out);
  tree.Line(0, "PrintCapabilities");
  tree.Field("customPrinterVersionOk", std::to_string(capabilities.customPrinterVersionOk));
  tree.Field("customLibraryName", CutName(capabilities.customLibraryName));
  tree.List("parameterDefs", capabilities.parameterDefs,
            [&](const SchemaParameterDef& d) { tree.FeatureLike(d); });
  tree.List("features", capabilities.features,
            [&](const SchemaFeature& f) { tree.FeatureLike(f); });
  tree.List("properties", capabilities.properties,
            [&](const SchemaProperty& property) { tree.Property(2, property); });
  WriteMediaSizes(tree, capabilities.mediaSizes);
}

}  // namespace ptpc
