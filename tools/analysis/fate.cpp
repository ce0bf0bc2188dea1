/*
 * Turns a Verdict into text in two forms: JSON members for a file's line of output, and plain
 * lines for standard error. Both look at the failure first, since a verdict that carries one has
 * no root facts worth telling. Answerable joins the two for commands that need one kind of
 * document: on true its caller goes on to the answer, on false the complaints and the fate line
 * are already made.
 */
#include "fate.h"

#include "record_json.h"
#include "schema_view.h"

namespace ptpc {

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

std::string ErrorMember(std::string_view reason) {
  return ",\"error\":" + Quote(std::string(reason));
}

std::vector<std::string> FateLines(const std::string& shownName, const Verdict& verdict) {
  if (verdict.failure) return {FailureLine(shownName, *verdict.failure)};
  std::vector<std::string> lines;
  for (const auto& warning : verdict.root.warnings)
    lines.push_back(WarningLine(shownName, warning));
  return lines;
}

std::string WarningLine(const std::string& shownName, const std::string& text) {
  return shownName + ": warning: " + text;
}

std::optional<std::string> WrongKindOf(const Verdict& verdict, Kind wanted) {
  return verdict.Loaded() ? WrongKind(verdict.root, wanted) : std::nullopt;
}

bool Answerable(const Verdict& verdict, Kind wanted, const std::string& shownName,
                const std::string& jsonName, bool json, std::vector<std::string>& complaints,
                Draft& lines) {
  for (auto& line : FateLines(shownName, verdict)) complaints.push_back(line);
  std::optional<std::string> wrong = WrongKindOf(verdict, wanted);
  // The reason is empty for an unloaded document too, so its absence alone does not prove the kind
  // is right.
  if (verdict.Loaded() && !wrong) return true;
  if (wrong) complaints.push_back(shownName + ": " + *wrong);
  // A failed load tells its reason within the members, so the error member is added only for a
  // wrong kind. A ticket where capabilities are wanted gives "loaded":true,"kind":"PrintTicket"
  // and then "error".
  if (json)
    lines.Write("{" + FateMembers(jsonName, verdict) + (wrong ? ErrorMember(*wrong) : "") + "}\n");
  return false;
}

}  // namespace ptpc
