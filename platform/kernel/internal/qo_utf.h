// The one place where the stand-in converts between UTF-8 and UTF-16. The
// converters are exported, beside the platform's own names, for the tests
// that check them.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qo {

// UTF-16's surrogates, by the unit's value.
constexpr bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// What a lead byte asks of the bytes after it: how many continuation bytes,
// and the range of the first of them, which is what excludes overlong
// forms, surrogates and values above U+10FFFF.
struct Utf8Lead {
  unsigned char tail = 0;  // none for a byte that leads nothing
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

namespace utf8_detail {
constexpr std::array<Utf8Lead, 64> MakeLeads() {
  struct Range {
    unsigned char first, last;
    Utf8Lead lead;
  };
  constexpr Range kRanges[] = {
      {0xC2, 0xDF, {1, 0x80, 0xBF}}, {0xE0, 0xE0, {2, 0xA0, 0xBF}}, {0xE1, 0xEC, {2, 0x80, 0xBF}},
      {0xED, 0xED, {2, 0x80, 0x9F}}, {0xEE, 0xEF, {2, 0x80, 0xBF}}, {0xF0, 0xF0, {3, 0x90, 0xBF}},
      {0xF1, 0xF3, {3, 0x80, 0xBF}}, {0xF4, 0xF4, {3, 0x80, 0x8F}},
  };
  std::array<Utf8Lead, 64> leads{};
  for (const Range& range : kRanges) {
    for (unsigned byte = range.first; byte <= range.last; ++byte) leads[byte - 0xC0] = range.lead;
  }
  return leads;
}
inline constexpr std::array<Utf8Lead, 64> kLeads = MakeLeads();
}  // namespace utf8_detail

// The rule of a well-formed sequence's lead byte; a tail of 0 for any byte
// that leads none (ASCII, continuation bytes, 0xC0, 0xC1, 0xF5 on).
constexpr Utf8Lead Utf8LeadOf(unsigned char lead) {
  return lead < 0xC0 ? Utf8Lead{} : utf8_detail::kLeads[lead - 0xC0];
}

// Converts UTF-8 that is known to be well-formed (as libxml2 delivers it)
// into `out`, which has room for at least `size` code units. Returns the
// number of code units written.
QO_PLATFORM_API std::size_t Utf8ToUtf16Unchecked(const char* text, std::size_t size, char16_t* out);

// Converts UTF-8 into `out` (replacing its content). Returns false, leaving
// `out` unspecified, when the text is not well-formed UTF-8 (overlong forms,
// surrogates and values above U+10FFFF are malformed).
QO_PLATFORM_API bool Utf8ToUtf16(std::string_view text, std::u16string& out);

// Converts UTF-8, putting U+FFFD in place of every malformed sequence.
QO_PLATFORM_API std::u16string Utf8ToUtf16Lenient(std::string_view text);

// Converts UTF-16, putting U+FFFD in place of every unpaired surrogate.
QO_PLATFORM_API std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace qo
