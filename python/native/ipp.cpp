#include "ipp.h"

namespace qo_python {

// Empty until the IPP mapping is there to define its functions here.
void DefineIpp(pybind11::module_&) {}

}  // namespace qo_python
