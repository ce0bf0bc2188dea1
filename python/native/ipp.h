// Where the mapping of tickets and capabilities to IPP attributes joins the
// Python module: qoptpcparser.ipp.
#pragma once

#include <pybind11/pybind11.h>

namespace qo_python {

void DefineIpp(pybind11::module_& ipp);

}  // namespace qo_python
