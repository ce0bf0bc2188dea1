/*
 * Finds the option behind each code by applying one feature at a time to a fresh probe record
 * whose code fields hold a marker; a field that lost its marker was set by that feature. When two
 * features set the same field, the later one in the ticket wins.
 */
#include "keyword_sources.h"

#include <limits>

#include "ticket/ticket_steps.h"

namespace ptpc {
namespace {

// The fixed fields whose numbers stand for option keywords, in the record's
// order (which nothing here depends on).
struct CodeField {
  const char* name;
  TicketCode field;
};

constexpr CodeField kCodeFields[] = {
    {"collate", &PrintTicketData::collate},
    {"duplex", &PrintTicketData::duplex},
    {"inputBin", &PrintTicketData::inputBin},
    {"orientation", &PrintTicketData::orientation},
    {"trueTypeFontMode", &PrintTicketData::trueTypeFontMode},
    {"deviceFontSubstitution", &PrintTicketData::deviceFontSubstitution},
    {"outputColor", &PrintTicketData::outputColor},
};

}  // namespace

std::map<std::string, CString> KeywordSources(const PrintTicketData& ticket) {
  constexpr std::int32_t kUnset = std::numeric_limits<std::int32_t>::min();
  std::map<std::string, CString> sources;
  for (const auto& feature : ticket.features) {
    // Without this skip, front() below would read from an empty vector.
    if (feature.options.empty()) continue;
    PrintTicketData probe;
    for (const auto& code : kCodeFields) probe.*code.field = kUnset;
    qoptpc::ApplyFeatureSettings(probe, feature);
    // A feature that set a field to the marker value itself would go unnoticed.
    for (const auto& code : kCodeFields) {
      if (probe.*code.field != kUnset) sources[code.name] = feature.options.front().name;
    }
  }
  return sources;
}

}  // namespace ptpc
