// Any bytes, read as a PrintTicket and as PrintCapabilities with the flag
// clear and set. No platform call fails here, so no exception may reach the
// host, every call gives a record, and nothing is left behind.
#include "fuzz_support.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qo_fuzz::EnsureCom();
  IStreamPtr stream = qo_fuzz::StreamOf(data, size);
  qo_fuzz::Baseline baseline(stream);
  volatile std::size_t sink = 0;
  try {
    std::unique_ptr<PrintTicketData> ticket(getPrintTicket(stream));
    if (!ticket) qo_fuzz::Fail("getPrintTicket gave no record");
    sink = sink + qo_fuzz::Touch(*ticket);
    for (bool customOnly : {false, true}) {
      std::unique_ptr<PrintCapabilitiesData> caps(getPrintCapabilities(stream, customOnly));
      if (!caps) qo_fuzz::Fail("getPrintCapabilities gave no record");
      sink = sink + qo_fuzz::Touch(*caps);
    }
  } catch (...) {
    qo_fuzz::Fail("an exception left an entry point although no platform call failed");
  }
  baseline.Check();
  return 0;
}
