// The readers of the two documents: 0 when no document could be had, 1
// otherwise (frame/document_walk.h).
#pragma once

#include <QoPTPCParser.h>

namespace qoptpc {

int ReadPrintTicket(PrintTicketData& ticket, IStream* stream);
int ReadPrintCapabilities(PrintCapabilitiesData& capabilities, IStream* stream,
                          bool customPrinterOnly);

}  // namespace qoptpc
