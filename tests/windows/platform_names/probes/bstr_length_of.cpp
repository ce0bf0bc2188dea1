// The stand-in's _bstr_t::LengthOf, which the platform's _bstr_t lacks.
// expect: [^ ]*LengthOf[^ ]* is not a member of
#include <comutil.h>

unsigned int LengthOfProbe(BSTR text) { return _bstr_t::LengthOf(text); }
