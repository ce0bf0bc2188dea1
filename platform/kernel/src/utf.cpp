// UTF-8 <-> UTF-16 conversion for the whole stand-in.
#include <qo_utf.h>

#include <cstdint>
#include <cstring>

#include <qo_bytes.h>

namespace qo {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Markup is mostly ASCII, so the widening of its runs does most of the
// DOM's work.
using bytes::WidenAscii;

// Writes a scalar value as one or two code units; returns how many.
std::size_t PutUtf16(char32_t cp, char16_t* out) {
  if (cp < 0x10000) {
    out[0] = static_cast<char16_t>(cp);
    return 1;
  }
  cp -= 0x10000;
  out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  return 2;
}

// One decoded sequence. `length` bytes were consumed; when `ok` is false they
// are the maximal ill-formed subpart, which is replaced by a single U+FFFD.
struct Decoded {
  char32_t cp;
  std::size_t length;
  bool ok;
};

// The code point of a sequence whose lead byte is followed by `tail`
// continuation bytes.
char32_t Assemble(const unsigned char* p, std::size_t tail) {
  static constexpr unsigned char kLeadMask[] = {0, 0x1F, 0x0F, 0x07};
  char32_t cp = p[0] & kLeadMask[tail];
  for (std::size_t i = 1; i <= tail; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  return cp;
}

Decoded DecodeMultiByte(const unsigned char* p, const unsigned char* end) {
  Utf8Lead rule = Utf8LeadOf(p[0]);
  if (rule.tail == 0) return {0, 1, false};
  std::size_t i = 1;
  for (; i <= rule.tail; ++i) {
    if (p + i >= end) return {0, i, false};
    unsigned char low = i == 1 ? rule.low : 0x80;
    unsigned char high = i == 1 ? rule.high : 0xBF;
    if (p[i] < low || p[i] > high) return {0, i, false};
  }
  return {Assemble(p, rule.tail), i, true};
}

// Shared by the strict and the lenient conversion: `out` has room for
// text.size() code units; malformed sequences stop the conversion or become
// U+FFFD. Returns the number written, or SIZE_MAX when stopped.
template <bool kLenient>
std::size_t Convert(std::string_view text, char16_t* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = in + text.size();
  std::size_t written = 0;
  while (in < end) {
    std::size_t ascii = WidenAscii(in, static_cast<std::size_t>(end - in), out + written);
    in += ascii;
    written += ascii;
    if (in == end) break;
    Decoded d = DecodeMultiByte(in, end);
    if (!d.ok) {
      if (!kLenient) return SIZE_MAX;
      d.cp = kReplacement;
    }
    written += PutUtf16(d.cp, out + written);
    in += d.length;
  }
  return written;
}

}  // namespace

std::size_t Utf8ToUtf16Unchecked(const char* text, std::size_t size, char16_t* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  const auto* end = in + size;
  std::size_t written = 0;
  while (in < end) {
    std::size_t ascii = WidenAscii(in, static_cast<std::size_t>(end - in), out + written);
    in += ascii;
    written += ascii;
    if (in == end) break;
    unsigned char lead = *in;
    // Trusted input, but a truncated or stray byte still must not make the
    // loop read past the end or write more units than there were bytes.
    std::size_t tail = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (tail == 0 || lead > 0xF7 || static_cast<std::size_t>(end - in) <= tail) {
      out[written++] = kReplacement;
      ++in;
      continue;
    }
    written += PutUtf16(Assemble(in, tail), out + written);
    in += tail + 1;
  }
  return written;
}

bool Utf8ToUtf16(std::string_view text, std::u16string& out) {
  out.resize(text.size());
  std::size_t written = Convert<false>(text, out.data());
  if (written == SIZE_MAX) return false;
  out.resize(written);
  return true;
}

std::u16string Utf8ToUtf16Lenient(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  out.resize(Convert<true>(text, out.data()));
  return out;
}

namespace {

// Writes a scalar value as UTF-8; returns the number of bytes.
std::size_t PutUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  // Three bytes per unit is the worst case: a pair takes four for two units.
  std::string out(text.size() * 3, '\0');
  std::size_t written = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      cp = kReplacement;
    }
    written += PutUtf8(cp, out.data() + written);
  }
  out.resize(written);
  return out;
}

}  // namespace qo
