// qoptpcparser._native: the library's host for Python. Each call makes the
// memory stream over the caller's bytes, initialises COM on its thread,
// calls the entry point with the GIL released, and deletes the record once
// it is made into Python objects. The analyses are ptpc's own
// (tools/analysis), handed back as the JSON lines ptpc writes, which the
// Python side makes into objects.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <QoPTPCCodes.h>
#include <QoPTPCParser.h>
#include <comdef.h>
#include <qo_utf8.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "buffer_stream.h"
#include "diff.h"
#include "fate.h"
#include "features_json.h"
#include "ipp.h"
#include "load_check.h"
#include "load_witness.h"
#include "record_json.h"
#include "memory_watch.h"
#include "records.h"
#include "validate.h"

namespace py = pybind11;

namespace qo_python {
namespace {

using ptpc::Kind;
using ptpc::Verdict;

// The Python classes the errors become, given by the Python side.
PyObject* errorClass = nullptr;
PyObject* comErrorClass = nullptr;

// COM for the length of one call on the calling thread; a thread that has
// it already, in whichever model, keeps it.
class ComApartment {
 public:
  ComApartment() : owned_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (owned_) CoUninitialize();
  }

 private:
  bool owned_;
};

// The caller's bytes, held while the library reads them.
class Bytes {
 public:
  explicit Bytes(py::handle source) {
    if (PyObject_GetBuffer(source.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
  }
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  ~Bytes() { PyBuffer_Release(&view_); }

  IStreamPtr Stream() const {
    IStreamPtr stream;
    stream.Attach(BufferStream::Over(view_.buf, static_cast<std::uint64_t>(view_.len)));
    return stream;
  }

 private:
  Py_buffer view_{};
};

// The one witness of the process, registered at import and never revoked:
// the module stays loaded until the process ends.
void SeeLoads() {
  ComApartment com;
  static ptpc::LoadWitness* witness = new ptpc::LoadWitness();
  (void)witness;
}

template <class Record>
struct Outcome {
  std::unique_ptr<Record> record;
  Verdict verdict;
};

// Runs `read` on the document with the GIL released; a call during which
// an allocation failed anywhere may have answered with less than the
// document holds, and so is out of memory.
template <class Record, class Read>
Outcome<Record> ReadRecord(const Bytes& bytes, Read read) {
  py::gil_scoped_release unlocked;
  ComApartment com;
  unsigned long failures = ptpc::FailedAllocations();
  IStreamPtr stream = bytes.Stream();
  Outcome<Record> outcome;
  outcome.verdict = ptpc::ReadAndJudge(stream, [&] { outcome.record.reset(read(stream)); });
  stream = nullptr;
  ptpc::RaiseIfMemoryRanOut(failures);
  return outcome;
}

std::string FateJson(const std::string& jsonName, const Verdict& verdict) {
  return "{" + ptpc::FateMembers(jsonName, verdict) + "}";
}

py::object Reason(const std::optional<std::string>& reason) {
  return reason ? py::object(py::str(*reason)) : py::object(py::none());
}

template <class Record>
py::tuple Answer(Outcome<Record> outcome, Kind kind, const std::string& jsonName) {
  py::object record = py::reinterpret_steal<py::object>(ToPython(*outcome.record));
  if (!record) throw py::error_already_set();
  {
    py::gil_scoped_release unlocked;
    outcome.record.reset();
  }
  return py::make_tuple(record, FateJson(jsonName, outcome.verdict),
                        Reason(ptpc::WrongKindOf(outcome.verdict, kind)));
}

py::tuple ReadTicket(py::handle source, const std::string& jsonName) {
  Bytes bytes(source);
  auto outcome = ReadRecord<PrintTicketData>(bytes, [](IStream* s) { return getPrintTicket(s); });
  return Answer(std::move(outcome), Kind::Ticket, jsonName);
}

py::tuple ReadCapabilities(py::handle source, bool customPrinterOnly,
                           const std::string& jsonName) {
  Bytes bytes(source);
  auto outcome = ReadRecord<PrintCapabilitiesData>(
      bytes, [&](IStream* s) { return getPrintCapabilities(s, customPrinterOnly); });
  return Answer(std::move(outcome), Kind::Caps, jsonName);
}

// The library's call alone on the caller's bytes, and the record deleted:
// what the module's own cost is measured against.
void ReadCapabilitiesOnly(py::handle source) {
  Bytes bytes(source);
  py::gil_scoped_release unlocked;
  ComApartment com;
  std::unique_ptr<PrintCapabilitiesData> record(getPrintCapabilities(bytes.Stream(), false));
}

std::string Check(py::handle source, const std::string& jsonName) {
  Bytes bytes(source);
  py::gil_scoped_release unlocked;
  ComApartment com;
  unsigned long failures = ptpc::FailedAllocations();
  Verdict verdict = ptpc::CheckLoads(bytes.Stream());
  ptpc::RaiseIfMemoryRanOut(failures);
  return FateJson(jsonName, verdict);
}

template <class Record>
Record Native(py::handle object) {
  Record record;
  FromPython<Record>(object.ptr(), record);
  return record;
}

std::string Features(py::handle capabilities) {
  auto record = Native<PrintCapabilitiesData>(capabilities);
  py::gil_scoped_release unlocked;
  ptpc::Draft out;
  ptpc::WriteFeaturesJson(out, record);
  std::string members = out.Take();
  return "{" + members.substr(1) + "}";  // the members start with a comma
}

template <class Record>
std::vector<std::string> Diff(py::handle a, py::handle b, const std::string& files) {
  auto x = Native<Record>(a), y = Native<Record>(b);
  py::gil_scoped_release unlocked;
  std::vector<std::string> lines;
  for (const auto& change : ptpc::DiffRecords(x, y)) lines.push_back(ptpc::ChangeJson(change, files));
  return lines;
}

std::vector<std::string> Validate(py::handle ticket, py::handle capabilities,
                                  const std::string& ticketName,
                                  const std::string& capabilitiesName) {
  auto x = Native<PrintTicketData>(ticket);
  auto y = Native<PrintCapabilitiesData>(capabilities);
  py::gil_scoped_release unlocked;
  std::vector<std::string> lines;
  for (const auto& finding : ptpc::Validate(x, y)) {
    lines.push_back(ptpc::FindingJson(finding, ticketName, capabilitiesName));
  }
  return lines;
}

// The JSON form of a record, or of one piece of a record, as ptpc writes
// it; null for an object of no such type.
template <class Record>
std::optional<std::string> JsonIf(py::handle object) {
  if (!IsRecord<Record>(object.ptr())) return std::nullopt;
  auto record = Native<Record>(object);
  if constexpr (std::is_same_v<Record, PrintTicketData> ||
                std::is_same_v<Record, PrintCapabilitiesData>) {
    ptpc::Draft out;
    ptpc::WriteJson(out, record);
    return out.Take();
  } else {
    return ptpc::ToJson(record);
  }
}

std::optional<std::string> ToJson(py::handle object) {
  std::optional<std::string> json;
  ((json = JsonIf<PrintTicketData>(object)) || (json = JsonIf<PrintCapabilitiesData>(object)) ||
   (json = JsonIf<SchemaFeature>(object)) || (json = JsonIf<SchemaOption>(object)) ||
   (json = JsonIf<SchemaProperty>(object)) || (json = JsonIf<SchemaScoredProperty>(object)) ||
   (json = JsonIf<SchemaParameterDef>(object)) || (json = JsonIf<SchemaParameterInit>(object)) ||
   (json = JsonIf<SchemaValue>(object)));
  return json;
}

// The library's code tables, by field: (keyword, code) pairs and the code
// of any other option (None when an unlisted option changes nothing).
py::dict CodeTables() {
  py::dict tables;
  for (const QoPTPCCodes::CodeField* field : QoPTPCCodes::kCodeFields) {
    py::list keywords;
    for (const auto& row : field->keywords) {
      keywords.append(py::make_tuple(QoUtf8FromCString(CString(row.keyword)), row.code));
    }
    py::object other = field->hasOther ? py::object(py::int_(field->otherCode)) : py::none();
    tables[field->name] = py::make_tuple(keywords, other);
  }
  return tables;
}

void Bind(py::dict classes, py::dict enums, py::handle error, py::handle comError) {
  BindRecordTypes(classes.ptr(), enums.ptr());
  errorClass = Py_NewRef(error.ptr());
  comErrorClass = Py_NewRef(comError.ptr());
  SeeLoads();
}

void RaiseComError(const _com_error& error) {
  auto hresult = static_cast<std::uint32_t>(error.Error());
  std::string text = QoUtf8FromCString(CString(error.ErrorMessage()));
  PyObject* raised = PyObject_CallFunction(comErrorClass, "Is", hresult, text.c_str());
  if (raised == nullptr) return;  // the call's own error stands
  PyErr_SetObject(comErrorClass, raised);
  Py_DECREF(raised);
}

// E_OUTOFMEMORY is out of memory whichever way it arrives; any other COM
// error is the host's ComError; a library that made no document, or never
// loaded it, is the module's Error.
// NOLINTNEXTLINE(performance-unnecessary-value-param): pybind11's translator type
void Translate(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const _com_error& comError) {
    if (comError.Error() == E_OUTOFMEMORY) return PyErr_SetNone(PyExc_MemoryError);
    if (comErrorClass == nullptr) throw;
    RaiseComError(comError);
  } catch (const ptpc::Trouble& trouble) {
    if (errorClass == nullptr) throw;
    PyErr_SetString(errorClass, trouble.what());
  }
}

}  // namespace
}  // namespace qo_python

PYBIND11_MODULE(_native, m) {
  using namespace qo_python;
  m.doc() = "The library's entry points and ptpc's analyses; qoptpcparser wraps them.";
  py::register_exception_translator(Translate);
  m.def("bind", Bind);
  m.def("read_ticket", ReadTicket, py::arg("source"), py::arg("json_name"));
  m.def("read_capabilities", ReadCapabilities, py::arg("source"), py::arg("custom_printer_only"),
        py::arg("json_name"));
  m.def("read_capabilities_only", ReadCapabilitiesOnly);
  m.def("check", Check, py::arg("source"), py::arg("json_name"));
  m.def("features", Features);
  m.def("diff_tickets", Diff<PrintTicketData>);
  m.def("diff_capabilities", Diff<PrintCapabilitiesData>);
  m.def("validate", Validate);
  m.def("code_tables", CodeTables);
  m.def("to_json", ToJson);
  m.attr("__version__") = QOPTPC_VERSION;
  py::module_ ipp = m.def_submodule("ipp", "The mapping of documents to IPP attributes.");
  DefineIpp(ipp);
}
