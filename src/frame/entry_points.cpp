// The library's two exports.
#include <memory>

#include "frame/readers.h"

// A record whose call ends in an exception is released on the way out.
PrintTicketData* getPrintTicket(IStream* stream) {
  auto ticket = std::make_unique<PrintTicketData>();
  qoptpc::ReadPrintTicket(*ticket, stream);
  return ticket.release();
}
