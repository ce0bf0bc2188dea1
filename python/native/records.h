// The library's records as Python objects and back: each record type is a
// tuple subclass that the Python side defines (qoptpcparser/_records.py),
// filled in here field by field, so that a record of thousands of items is
// made without running Python code for each.
#pragma once

#include <Python.h>

#include <QoPTPCParser.h>

namespace qo_python {

// Takes the record classes and the enums from the Python side, once, at
// import: `classes` maps each C++ record name to its class, `enums` each
// coded field's name ("duplex", "constraint", "type") to its IntEnum.
void BindRecordTypes(PyObject* classes, PyObject* enums);

// New references; null with a Python error set (out of memory).
PyObject* ToPython(const PrintTicketData& ticket);
PyObject* ToPython(const PrintCapabilitiesData& capabilities);

// Whether the object is of the class of `Record` (any record or piece).
template <class Record>
bool IsRecord(PyObject* object);

// The record back as the library makes it, for the analyses. Raises
// TypeError (as a pybind11 error_already_set) for an object that is not
// such a record.
template <class Record>
void FromPython(PyObject* object, Record& record);

}  // namespace qo_python
