// Conversions between CStringW and UTF-8 for host code (file names, messages,
// test output). Neither fails on bad input: what cannot be converted becomes
// U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include <afxstr.h>

// Each malformed UTF-8 sequence becomes one U+FFFD.
QO_PLATFORM_API CStringW QoCStringFromUtf8(std::string_view text);
// Each unpaired surrogate becomes U+FFFD.
QO_PLATFORM_API std::string QoUtf8FromCString(const CStringW& text);
