// Where the mapping of tickets and capabilities to IPP attributes joins the
// Python module: qoptpcparser._native.ipp, behind ipp_job and ipp_printer.
#pragma once

#include <pybind11/pybind11.h>

namespace qo_python {

void DefineIpp(pybind11::module_& ipp);

}  // namespace qo_python
