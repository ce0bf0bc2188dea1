// Which option keyword produced each code of a ticket's fixed fields.
#pragma once

#include <QoPTPCParser.h>

#include <map>
#include <string>

namespace ptpc {

// Points at one of the ticket's fixed fields whose numbers stand for option
// keywords.
using TicketCode = std::int32_t PrintTicketData::*;

// For each code field (by name) that a feature of the ticket set, the name
// of the option that set it. Found by replaying the ticket's features through the
// library's own mapping, so it always agrees with the record.
std::map<std::string, CString> KeywordSources(const PrintTicketData& ticket);

}  // namespace ptpc
