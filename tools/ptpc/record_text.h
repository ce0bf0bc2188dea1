// The records as an indented tree for people to read.
#pragma once

#include <QoPTPCParser.h>

#include "output.h"

namespace ptpc {

void WriteText(Output& out, const PrintTicketData& ticket);
void WriteText(Output& out, const PrintCapabilitiesData& capabilities);

}  // namespace ptpc
