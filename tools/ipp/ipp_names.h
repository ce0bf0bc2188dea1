// Names as the records keep them (prefix included), resolved through the
// document's own namespace declarations.
#pragma once

#include <QoPTPCParser.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipp_attributes.h"
#include "ipp_mapping.h"

namespace qo_ipp {

struct Name {
  std::string written;             // as the record keeps it
  std::string local;               // after the prefix
  std::optional<std::string> uri;  // none: the prefix cannot be resolved
  std::string problem;             // why not, when `uri` is none
  bool IsKeyword() const { return uri == kKeywordsNamespace; }
  bool Is(std::string_view keyword) const { return IsKeyword() && local == keyword; }
};

Name Resolve(const CString& name, const Namespaces& namespaces);
Name Resolve(const std::string& name, const Namespaces& namespaces);
bool SameName(const Name& x, const Name& y);

// An element without an IPP attribute: {"path","name","namespace","reason"}.
nlohmann::json Unmapped(const std::string& path, const Name& name, std::string reason);
// Why a name has no row: another namespace, or an unresolved prefix.
std::string WhyNoRow(const Name& name);
// The root properties of a ticket or a printer, which no row takes: each
// listed in `unmapped` with why.
void AddUnmappedProperties(const std::vector<SchemaProperty>& properties,
                           const Namespaces& namespaces, nlohmann::json& unmapped);

std::string Utf8(const CString& text);
std::string Path(std::string_view list, std::size_t index);

// The row of a feature or parameter name; none for a name without one.
const Row* RowOf(const Name& name, Element element);

}  // namespace qo_ipp
