// The C runtime's wide-string functions that the stand-in supplies, with the
// behaviour of the C locale.
#pragma once

#include <wtypes.h>

// Ordinal comparison after folding A-Z to a-z; nothing else is folded.
// The difference of the first differing folded code units; 0x7FFFFFFF (and
// errno EINVAL) when either argument is null.
extern "C" QO_PLATFORM_API int _wcsicmp(const WCHAR* a, const WCHAR* b);

// Leading white space, an optional sign and the decimal digits up to the
// first other character; white space is space and \t \n \v \f \r only.
// Saturates at the limits of a 32-bit int (errno ERANGE). 0 for a null text.
extern "C" QO_PLATFORM_API int _wtoi(const WCHAR* text);

// Leading white space, an optional sign, digits with an optional '.', and an
// optional exponent (e or E, optional sign, digits). No inf, nan or hex forms.
// A text that does not begin with a number gives 0.0; overflow gives an
// infinity of the text's sign. The decimal point is '.' whatever the
// process locale is.
extern "C" QO_PLATFORM_API double _wtof(const WCHAR* text);
