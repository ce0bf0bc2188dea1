// Which option keyword produced each code of a ticket's fixed fields.
#pragma once

#include <QoPTPCParser.h>

#include <map>
#include <string>

namespace ptpc {

// Points at one of the ticket's fixed fields whose numbers stand for option
// keywords.
using TicketCode = std::int32_t PrintTicketData::*;

// For each code field (by name, as QoPTPCCodes.h names it) that a feature of
// the ticket set, the name of the option that set it: the first option of
// the last feature of the field's name whose option is listed for the field
// or that gives its other code. Read from the library's own code tables
// (QoPTPCCodes.h), so it agrees with the record.
std::map<std::string, CString> KeywordSources(const PrintTicketData& ticket);

}  // namespace ptpc
