/*
 * Renders a record as indented text into a Draft. Each WriteText prints a heading, then the
 * single-valued fields in an aligned column, then the vectors as counted lists, with TreeWriter
 * turning depth into indentation at two spaces a level. For tickets, KeywordSources is asked once
 * up front, so that a code can be shown next to the option that produced it. Media sizes go
 * through a Table instead of the tree.
 */
#include "record_text.h"

#include <QoPTPCCodes.h>

#include <algorithm>
#include <vector>

#include "columns.h"
#include "keyword_sources.h"
#include "schema_view.h"

namespace ptpc {
namespace {

// The column that values are aligned to, counted from the start of the field name and not from the
// margin.
constexpr int kFieldWidth = 24;

// The tree a line at a time, into the draft of the whole record.
class TreeWriter {
 public:
  // Keeps a reference, so the draft has to outlive the writer.
  explicit TreeWriter(Draft& out) : out_(out) {}
  void Line(int depth, const std::string& text) {
    for (int i = 0; i < depth; ++i) out_.Write("  ");
    out_.Write(text);
    out_.Put('\n');
  }
  void Field(const std::string& name, const std::string& value) {
    std::string padded = name;
    // Pads to 24 characters, or to one more than the name when that is longer, so a space always
    // separates name and value. The 6 letters of "copies" get 18 spaces, the 22 of
    // "deviceFontSubstitution" get 2.
    padded.resize(std::max<std::size_t>(kFieldWidth, name.size() + 1), ' ');
    Line(1, padded + value);
  }
  template <class Item, class Write>
  void List(const char* name, const std::vector<Item>& items, Write&& write) {
    // The heading is written for an empty vector as well, as "features (0)", so a reader can tell
    // an empty list from an omitted one.
    Line(1, std::string(name) + " (" + std::to_string(items.size()) + ")");
    for (const auto& item : items) write(item);
  }
  void Property(int depth, const SchemaProperty& property) {
    Line(depth, ShownName(property.name) + " = " + ShownValue(property.value));
    // Children go one level deeper than their parent, to whatever depth the record holds.
    for (const auto& nested : property.properties) Property(depth + 1, nested);
  }
  void Option(int depth, const SchemaOption& option) {
    std::string line = "option " + ShownName(option.name);
    // The bracketed constraint appears just when there is one; an unconstrained option is its bare
    // name.
    if (option.constraint != OptionConstraint::None) {
      line += " [" + ConstraintKeyword(option.constraint) + "]";
    }
    Line(depth, line);
    for (const auto& scored : option.scoredProperties) {
      Line(depth + 1, "scored " + ShownName(scored.name) + " = " + ShownValue(scored.value));
    }
    for (const auto& property : option.properties) PrefixedProperty(depth + 1, property);
  }
  // A template because features and parameter definitions are separate types that share the name,
  // properties and options members used here.
  template <class Record>
  void FeatureLike(const Record& record) {
    Line(2, ShownName(record.name));
    for (const auto& property : record.properties) PrefixedProperty(3, property);
    for (const auto& option : record.options) Option(3, option);
  }
  // The word "property" tells these lines from the option and scored lines that can stand at the
  // same depth. Nested properties go through Property and do without it, as their indentation
  // already places them.
  void PrefixedProperty(int depth, const SchemaProperty& property) {
    Line(depth, "property " + ShownName(property.name) + " = " + ShownValue(property.value));
    for (const auto& nested : property.properties) Property(depth + 1, nested);
  }

 private:
  Draft& out_;
};

void WriteMediaSizes(Draft& out, TreeWriter& tree, const std::vector<MediaSizeEntry>& sizes) {
  tree.Line(1, "mediaSizes (" + std::to_string(sizes.size()) + ")");
  Table table({"name", "displayName", "width", "height"}, {false, false, true, true});
  for (const auto& size : sizes) {
    table.Add({ShownName(size.name), CutCell(size.displayName), std::to_string(size.width),
               std::to_string(size.height)});
  }
  // With no sizes the "mediaSizes (0)" line stands alone, without column headings under it.
  if (!table.Empty()) table.Write(out, 4);
}

}  // namespace

void WriteText(Draft& out, const PrintTicketData& ticket) {
  TreeWriter tree(out);
  tree.Line(0, "PrintTicket");
  std::map<std::string, CString> sources = KeywordSources(ticket);
  // Prints the number, followed by the option's name when a feature set the field: a duplex of 2
  // set by an option X reads "2 (X)". The lookup goes by field.name, so a keyword shows up just
  // where that spelling matches the one in KeywordSources.
  auto code = [&](const QoPTPCCodes::CodeField& field) {
    std::string value = std::to_string(ticket.*field.field);
    if (auto source = sources.find(field.name); source != sources.end()) {
      value += " (" + ShownName(source->second) + ")";
    }
    tree.Field(field.name, value);
  };
  tree.Field("copies", std::to_string(ticket.copies));
  tree.Field("devmodeSnapshot", ShownText(ticket.devmodeSnapshot));
  code(QoPTPCCodes::kCollate);
  code(QoPTPCCodes::kDuplex);
  code(QoPTPCCodes::kInputBin);
  code(QoPTPCCodes::kOrientation);
  // Written as a plain field because KeywordSources does not track pageScaling; it stands between
  // the codes to keep the order of the JSON form.
  tree.Field("pageScaling", std::to_string(ticket.pageScaling));
  code(QoPTPCCodes::kTrueTypeFontMode);
  code(QoPTPCCodes::kDeviceFontSubstitution);
  code(QoPTPCCodes::kOutputColor);
  tree.Field("deviceBitsPerPixel", std::to_string(ticket.deviceBitsPerPixel));
  tree.Field("driverBitsPerPixel", std::to_string(ticket.driverBitsPerPixel));
  tree.Field("mediaSizeName", ShownName(ticket.mediaSizeName));
  tree.Field("mediaWidth", std::to_string(ticket.mediaWidth));
  tree.Field("mediaHeight", std::to_string(ticket.mediaHeight));
  tree.Field("resolutionX", std::to_string(ticket.resolutionX));
  tree.Field("resolutionY", std::to_string(ticket.resolutionY));
  tree.List("parameterInits", ticket.parameterInits, [&](const SchemaParameterInit& parameter) {
    tree.Line(2, ShownName(parameter.name) + " = " + ShownValue(parameter.value));
  });
  tree.List("features", ticket.features, [&](const SchemaFeature& f) { tree.FeatureLike(f); });
  tree.List("properties", ticket.properties,
            [&](const SchemaProperty& property) { tree.Property(2, property); });
}

void WriteText(Draft& out, const PrintCapabilitiesData& capabilities) {
  TreeWriter tree(out);
  tree.Line(0, "PrintCapabilities");
  // The two single values come first here, whereas the JSON form puts them after the lists.
  tree.Field("customPrinterVersionOk", std::to_string(capabilities.customPrinterVersionOk));
  tree.Field("customLibraryName", ShownName(capabilities.customLibraryName));
  tree.List("parameterDefs", capabilities.parameterDefs,
            [&](const SchemaParameterDef& d) { tree.FeatureLike(d); });
  tree.List("features", capabilities.features,
            [&](const SchemaFeature& f) { tree.FeatureLike(f); });
  tree.List("properties", capabilities.properties,
            [&](const SchemaProperty& property) { tree.Property(2, property); });
  WriteMediaSizes(out, tree, capabilities.mediaSizes);
}

}  // namespace ptpc
