// The C runtime's wide-string functions that the stand-in supplies, with the
// behaviour of the C locale.
#pragma once

#include <wtypes.h>

// Ordinal comparison after folding A-Z to a-z; nothing else is folded.
// Negative, zero or positive as the folded strings order.
extern "C" QO_PLATFORM_API int _wcsicmp(const WCHAR* a, const WCHAR* b);

// Leading white space, an optional sign and the decimal digits up to the
// first other character. Saturates at the limits of a 32-bit int.
extern "C" QO_PLATFORM_API int _wtoi(const WCHAR* text);

// Leading white space, an optional sign, digits with an optional '.', and an
// optional exponent (e or E, optional sign, digits). No inf, nan or hex forms.
// A text that does not begin with a number gives 0.0; overflow gives an
// infinity of the text's sign.
extern "C" QO_PLATFORM_API double _wtof(const WCHAR* text);
