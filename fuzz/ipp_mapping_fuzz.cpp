// Any bytes, read as a PrintTicket and as PrintCapabilities and mapped to
// IPP every way ptpc ipp and the Python module map them: with and without
// a printer, as lp's arguments and as ippeveprinter's attributes. Whatever
// the document declares or holds, the mapping answers and nothing throws.
#include <ipp_attributes.h>

#include <memory>
#include <string_view>

#include "fuzz_support.h"

namespace {

std::size_t Map(const PrintTicketData& ticket, const PrintCapabilitiesData& caps,
                const qo_ipp::Namespaces& namespaces) {
  qo_ipp::Ticket job{ticket, namespaces};
  qo_ipp::Capabilities printer{caps, namespaces};
  nlohmann::json alone = qo_ipp::JobAttributes(job);
  nlohmann::json offered = qo_ipp::JobAttributes(job, &printer);
  nlohmann::json attributes = qo_ipp::PrinterAttributes(printer, &job);
  auto dumped = [](const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict).size();
  };
  return dumped(alone) + dumped(offered) + dumped(attributes) +
         qo_ipp::LpArguments(alone["attributes"]).size() +
         qo_ipp::LpArguments(offered["attributes"], &attributes["attributes"]).size() +
         qo_ipp::AttributeLines(attributes["attributes"]).size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qo_fuzz::EnsureCom();
  IStreamPtr stream = qo_fuzz::StreamOf(data, size);
  qo_fuzz::Baseline baseline(stream);
  volatile std::size_t sink = 0;
  try {
    std::unique_ptr<PrintTicketData> ticket(getPrintTicket(stream));
    std::unique_ptr<PrintCapabilitiesData> caps(getPrintCapabilities(stream, false));
    if (!ticket || !caps) qo_fuzz::Fail("an entry point gave no record");
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    sink = sink + Map(*ticket, *caps, qo_ipp::NamespacesOf(bytes));
  } catch (...) {
    qo_fuzz::Fail("an exception left the IPP mapping although nothing failed");
  }
  baseline.Check();
  return 0;
}
