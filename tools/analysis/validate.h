// Whether a printer honours a ticket, by the Print Schema's rules for what
// the two records hold: ptpc validate's findings, and the Python module's.
#pragma once

#include <QoPTPCParser.h>

#include <optional>
#include <string>
#include <vector>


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

// The finding as one JSON object of its line; the names are JSON strings.
std::string FindingJson(const Finding& finding, const std::string& ticketName,
                        const std::string& capabilitiesName);

}  // namespace ptpc
