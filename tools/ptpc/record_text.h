// The records as an indented tree for people to read.
#pragma once

#include <QoPTPCParser.h>

#include <string>

namespace ptpc {

std::string ToText(const PrintTicketData& ticket);
std::string ToText(const PrintCapabilitiesData& capabilities);

}  // namespace ptpc
