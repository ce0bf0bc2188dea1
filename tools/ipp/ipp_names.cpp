/*
 * Resolves prefixed names to a namespace and a local part, and builds on that the comparison of
 * names, the search for a mapping row and the JSON entries for elements without one. A name that
 * cannot be resolved is kept with its problem rather than rejected, and WhyNoRow later gives that
 * problem as the reason.
 */
#include "ipp_names.h"

#include <qo_utf8.h>

namespace qo_ipp {

std::string Utf8(const CString& text) { return QoUtf8FromCString(text); }

Name Resolve(const std::string& written, const Namespaces& namespaces) {
  Name name;
  name.written = written;
  std::size_t colon = written.find(':');
  std::string prefix = colon == std::string::npos ? "" : written.substr(0, colon);
  name.local = colon == std::string::npos ? written : written.substr(colon + 1);
  // Checked before the map, which still holds the namespace first declared for an ambiguous
  // prefix.
  if (namespaces.ambiguous.count(prefix) != 0) {
    name.problem = "the prefix '" + prefix + "' is declared for more than one namespace";
    return name;
  }
  // The default namespace is stored under the empty prefix, so names without a colon are looked up
  // the same way.
  auto found = namespaces.prefixes.find(prefix);
  if (found != namespaces.prefixes.end()) {
    name.uri = found->second;
  } else if (prefix.empty()) {
    name.uri = "";  // no prefix and no default namespace: in no namespace
  } else {
    name.problem = "the prefix '" + prefix + "' is not declared";
  }
  return name;
}

Name Resolve(const CString& name, const Namespaces& namespaces) {
  return Resolve(Utf8(name), namespaces);
}

bool SameName(const Name& x, const Name& y) {
  // Two unresolved names match only if written alike; an unresolved name never equals a resolved
  // one.
  if (!x.uri || !y.uri) return x.written == y.written && !x.uri && !y.uri;
  return *x.uri == *y.uri && x.local == y.local;
}

nlohmann::json Unmapped(const std::string& path, const Name& name, std::string reason) {
  nlohmann::json entry{{"path", path}, {"name", name.written}, {"reason", std::move(reason)}};
  // Null marks an unresolved prefix, while an empty string marks a name in no namespace.
  entry["namespace"] = name.uri ? nlohmann::json(*name.uri) : nlohmann::json(nullptr);
  return entry;
}

std::string WhyNoRow(const Name& name) {
  if (!name.uri) return name.problem;
  if (name.IsKeyword()) return "no IPP attribute stands for this keyword";
  return "vendor-defined: not in the Print Schema keywords namespace";
}

void AddUnmappedProperties(const std::vector<SchemaProperty>& properties,
                           const Namespaces& namespaces, nlohmann::json& unmapped) {
  for (std::size_t i = 0; i < properties.size(); ++i) {
    Name name = Resolve(properties[i].name, namespaces);
    unmapped.push_back(Unmapped(Path("properties", i), name, WhyNoRow(name)));
  }
}

std::string Path(std::string_view list, std::size_t index) {
  return "/" + std::string(list) + "/" + std::to_string(index);
}

const Row* RowOf(const Name& name, Element element) {
  if (!name.IsKeyword()) return nullptr;
  for (const auto& row : kRows) {
    if (row.element == element && row.keyword == name.local) return &row;
  }
  return nullptr;
}

}  // namespace qo_ipp
