#include "ipp.h"

#include <ipp_attributes.h>

#include <cstddef>
#include <optional>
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

// The JSON text, which the Python side makes into dictionaries: the same
// answer, key for key, that ptpc ipp writes.
std::string Dumped(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// `map` of the first document, and of the second when one is given.
template <class First, class Second, class Map>
std::string Mapped(py::handle first, py::handle firstBytes, py::handle second,
                   py::handle secondBytes, Map map) {
  Source<First> one(first, firstBytes);
  std::optional<Source<Second>> other;
  if (!second.is_none()) other.emplace(second, secondBytes);
  py::gil_scoped_release unlocked;
  std::optional<qo_ipp::Document<Second>> given;
  if (other) given.emplace(other->Document());
  return Dumped(map(one.Document(), given ? &*given : nullptr));
}

std::string Job(py::handle ticket, py::handle ticketBytes, py::handle capabilities,
                py::handle capabilitiesBytes) {
  return Mapped<PrintTicketData, PrintCapabilitiesData>(
      ticket, ticketBytes, capabilities, capabilitiesBytes,
      [](const qo_ipp::Ticket& job, const qo_ipp::Capabilities* printer) {
        return qo_ipp::JobAttributes(job, printer);
      });
}

std::string Printer(py::handle capabilities, py::handle capabilitiesBytes, py::handle ticket,
                    py::handle ticketBytes) {
  return Mapped<PrintCapabilitiesData, PrintTicketData>(
      capabilities, capabilitiesBytes, ticket, ticketBytes,
      [](const qo_ipp::Capabilities& printer, const qo_ipp::Ticket* defaults) {
        return qo_ipp::PrinterAttributes(printer, defaults);
      });
}

}  // namespace

void DefineIpp(py::module_& ipp) {
  ipp.def("job", Job, py::arg("ticket"), py::arg("ticket_bytes"), py::arg("capabilities"),
          py::arg("capabilities_bytes"));
  ipp.def("printer", Printer, py::arg("capabilities"), py::arg("capabilities_bytes"),
          py::arg("ticket"), py::arg("ticket_bytes"));
}

}  // namespace qo_python
