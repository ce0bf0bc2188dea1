// The library's two exports.
#include <cstring>
#include <memory>

#include "frame/readers.h"
#include "xml/shared_texts.h"

// A record whose call ends in an exception is released on the way out.
PrintTicketData* getPrintTicket(IStream* stream) {
  auto ticket = std::make_unique<PrintTicketData>();
  qoptpc::SharedTextScope texts;
  qoptpc::ReadPrintTicket(*ticket, stream);
  return ticket.release();
}

PrintCapabilitiesData* getPrintCapabilities(IStream* stream, bool customPrinterOnly) {
  // A host may hand any non-zero byte; its bytes are read rather than its
  // value, which only 0 and 1 would be valid for.
  unsigned char flag = 0;
  std::memcpy(&flag, &customPrinterOnly, sizeof flag);
  auto capabilities = std::make_unique<PrintCapabilitiesData>();
  qoptpc::SharedTextScope texts;
  qoptpc::ReadPrintCapabilities(*capabilities, stream, flag != 0);
  return capabilities.release();
}
