// The records as an indented tree for people to read.
#pragma once

#include <QoPTPCParser.h>

#include "output.h"

namespace ptpc {

void WriteText(Draft& out, const PrintTicketData& ticket);
void WriteText(Draft& out, const PrintCapabilitiesData& capabilities);

}  // namespace ptpc
