/*
 * Words a verdict in two ways, as members of a JSON object and as text lines.
 */
#include "fate.h"

#include "record_json.h"
#include "schema_view.h"

namespace ptpc {

// Gives members without braces, so that a caller can add its own before closing the object. A
// failed load has the place and reason but no kind, root or warnings; a root of no known kind has
// null for its kind.
std::string FateMembers(const std::string& jsonName, const Verdict& verdict) {
  std::string members = "\"file\":" + jsonName;
  if (const auto& failure = verdict.failure) {
    return members + ",\"loaded\":false,\"line\":" + std::to_string(failure->line) +
           ",\"column\":" + std::to_string(failure->column) +
           ",\"reason\":" + Quote(failure->reason);
  }
  const RootFacts& root = verdict.root;
  std::vector<std::string> warnings;
  for (const auto& warning : root.warnings) warnings.push_back(Quote(warning));
  return members + ",\"loaded\":true,\"kind\":" +
         (root.kind ? Quote(std::string(KindName(*root.kind))) : std::string("null")) +
         ",\"root\":" + Quote(root.name) + ",\"warnings\":" + JsonArray(warnings);
}

// Starts with a comma because it follows a member already written.
std::string ErrorMember(std::string_view reason) {
  return ",\"error\":" + Quote(std::string(reason));
}

std::vector<std::string> FateLines(const std::string& shownName, const Verdict& verdict) {
  // A failure is the only line; warnings are told just for a document that loaded.
  if (verdict.failure) return {FailureLine(shownName, *verdict.failure)};
  std::vector<std::string> lines;
  for (const auto& warning : verdict.root.warnings)
    lines.push_back(WarningLine(shownName, warning));
  return lines;
}

std::string WarningLine(const std::string& shownName, const std::string& text) {
  return shownName + ": warning: " + text;
}

}  // namespace ptpc
