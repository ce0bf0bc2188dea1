#include "ipp.h"

#include <ipp_attributes.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "records.h"

namespace py = pybind11;

namespace qo_python {
namespace {

// A record the Python side read, with the bytes it was read from: the
// mapping resolves each prefix through the document's own namespace
// declarations, which the record does not keep.
template <class Record>
struct Source {
  Record record;
  qo_ipp::Namespaces namespaces;

  Source(py::handle object, py::handle bytes) {
    FromPython<Record>(object.ptr(), record);
    py::buffer_info held = py::reinterpret_borrow<py::buffer>(bytes).request();
    std::string_view view(static_cast<const char*>(held.ptr),
                          static_cast<std::size_t>(held.size * held.itemsize));
    py::gil_scoped_release unlocked;
    namespaces = qo_ipp::NamespacesOf(view);
  }
  qo_ipp::Document<Record> Document() const { return {record, namespaces}; }
};

using TicketSource = Source<PrintTicketData>;
using CapabilitiesSource = Source<PrintCapabilitiesData>;

// The JSON text, which the Python side makes into dictionaries: the same
// answer, key for key, that ptpc ipp writes.
std::string Dumped(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Job(py::handle ticket, py::handle ticketBytes, py::handle capabilities,
                py::handle capabilitiesBytes) {
  TicketSource job(ticket, ticketBytes);
  if (capabilities.is_none()) {
    py::gil_scoped_release unlocked;
    return Dumped(qo_ipp::JobAttributes(job.Document()));
  }
  CapabilitiesSource printer(capabilities, capabilitiesBytes);
  py::gil_scoped_release unlocked;
  auto offered = printer.Document();
  return Dumped(qo_ipp::JobAttributes(job.Document(), &offered));
}

std::string Printer(py::handle capabilities, py::handle capabilitiesBytes, py::handle ticket,
                    py::handle ticketBytes) {
  CapabilitiesSource printer(capabilities, capabilitiesBytes);
  if (ticket.is_none()) {
    py::gil_scoped_release unlocked;
    return Dumped(qo_ipp::PrinterAttributes(printer.Document()));
  }
  TicketSource defaults(ticket, ticketBytes);
  py::gil_scoped_release unlocked;
  auto given = defaults.Document();
  return Dumped(qo_ipp::PrinterAttributes(printer.Document(), &given));
}

}  // namespace

void DefineIpp(py::module_& ipp) {
  ipp.def("job", Job, py::arg("ticket"), py::arg("ticket_bytes"), py::arg("capabilities"),
          py::arg("capabilities_bytes"));
  ipp.def("printer", Printer, py::arg("capabilities"), py::arg("capabilities_bytes"),
          py::arg("ticket"), py::arg("ticket_bytes"));
}

}  // namespace qo_python
