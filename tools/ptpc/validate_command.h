// ptpc validate: whether a printer honours a ticket, by the Print Schema's
// rules for what the two records hold.
#pragma once

#include <QoPTPCParser.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "output.h"

namespace ptpc {

struct Finding {
  const char* kind;              // "optionNotOffered", "aboveMaximum", ...
  std::string path;              // in the JSON form of the ticket's record
  std::string capabilitiesPath;  // the capabilities' piece it is checked against, if any
  std::string message;           // what the line says after "TICKET: "
};

// In the ticket's document order: each parameter initialiser against its
// definition (defined, of the data type, within the range, a multiple of
// the step, within the lengths), then each feature (offered) and each of
// its named options (offered, not constrained).
std::vector<Finding> Validate(const PrintTicketData& ticket,
                              const PrintCapabilitiesData& capabilities);

// Checks the ticket (the first file) against the capabilities (the second);
// 0 no findings, 1 findings, 2 trouble (a document that does not load, or
// is not of its kind, among it).
int RunValidate(const Options& options, Output& out, std::FILE* err) noexcept;

}  // namespace ptpc
