// The readers of the two documents.
#pragma once

#include <QoPTPCParser.h>

namespace qoptpc {

int ReadPrintTicket(PrintTicketData& ticket, IStream* stream);
int ReadPrintCapabilities(PrintCapabilitiesData& capabilities, IStream* stream,
                          bool customPrinterOnly);

}  // namespace qoptpc
