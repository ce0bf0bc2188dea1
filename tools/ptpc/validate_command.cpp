/*
 * Checks a ticket against a printer's capabilities: RunValidate gives RunPair the two kinds and
 * ValidatePair, which passes its findings to WriteAnswers with a text and a JSON form.
 */
#include "validate_command.h"

#include "documents.h"

namespace ptpc {
namespace {

int ValidatePair(const Options& options, const Document& ticket, const Document& capabilities,
                 Draft& answers) {
  // Both records are dereferenced here, so each document must already hold its own kind.
  std::vector<Finding> findings = Validate(*ticket.ticket, *capabilities.capabilities);
  WriteAnswers(
      answers, options.format, findings,
      [&ticket](const Finding& finding) { return *ticket.shownName + ": " + finding.message; },
      [&](const Finding& finding) {
        return FindingJson(finding, ticket.jsonName, capabilities.jsonName);
      });
  // A single finding is enough for kNo.
  return findings.empty() ? kOk : kNo;
}

}  // namespace

int RunValidate(const Options& options, Output& out, std::FILE* err) noexcept {
  // The order matches ValidatePair's parameters: ticket, then capabilities.
  constexpr Kind kKinds[2] = {Kind::Ticket, Kind::Caps};
  return RunPair(options, kKinds, ValidatePair, out, err);
}

}  // namespace ptpc
