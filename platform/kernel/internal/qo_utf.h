// The one place where the stand-in converts between UTF-8 and UTF-16.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qo {

// Converts UTF-8 that is known to be well-formed (as libxml2 delivers it)
// into `out`, which has room for at least `size` code units. Returns the
// number of code units written.
std::size_t Utf8ToUtf16Unchecked(const char* text, std::size_t size, char16_t* out);

// Converts UTF-8 into `out` (replacing its content). Returns false, leaving
// `out` unspecified, when the text is not well-formed UTF-8 (overlong forms,
// surrogates and values above U+10FFFF are malformed).
bool Utf8ToUtf16(std::string_view text, std::u16string& out);

// Converts UTF-8, putting U+FFFD in place of every malformed sequence.
std::u16string Utf8ToUtf16Lenient(std::string_view text);

// Converts UTF-16, putting U+FFFD in place of every unpaired surrogate.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace qo
