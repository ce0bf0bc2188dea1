// The same document in UTF-16LE behind its byte order mark, for the
// read-size target. Only a document that is well-formed UTF-8 and names no
// other encoding has such a copy:
//   - a NUL among the first four bytes gives no copy: they are then the
//     signature of UTF-16 or UCS-4 text without a byte order mark, and the
//     document is not read as UTF-8 at all;
//   - a UTF-8 byte order mark is dropped;
//   - an XML declaration that names no encoding is kept as it is;
//   - encoding="UTF-8" (any case, either quote) becomes encoding="UTF16", a
//     name of the same length, so that every line and column stays where
//     it was;
//   - any other name, or an encoding pseudo-attribute that cannot be read
//     plainly, gives no copy: whether an alias means UTF-8 is the parser's
//     to decide, and a copy could only guess.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qo_fuzz {

namespace utf16_detail {

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

inline bool IsUtf8Name(std::string_view name) {
  if (name.size() != 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
    if (c != "UTF-8"[i]) return false;
  }
  return true;
}

// Where the value of the declaration's encoding="UTF-8" starts in `text`
// (npos when the declaration names no encoding), or nothing when it names
// another one or cannot be read plainly.
inline std::optional<std::size_t> Utf8NameAt(std::string_view text) {
  if (text.substr(0, 5) != "<?xml" || text.size() < 6 || !IsBlank(text[5])) return std::string_view::npos;
  std::string_view declaration = text.substr(0, text.find("?>"));
  std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return std::string_view::npos;
  std::size_t i = at + 8;
  while (i < declaration.size() && IsBlank(declaration[i])) ++i;
  if (!IsBlank(declaration[at - 1]) || i >= declaration.size() || declaration[i] != '=') return std::nullopt;
  ++i;
  while (i < declaration.size() && IsBlank(declaration[i])) ++i;
  if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return std::nullopt;
  char quote = declaration[i];
  if (i + 6 >= declaration.size() || declaration[i + 6] != quote) return std::nullopt;
  if (!IsUtf8Name(declaration.substr(i + 1, 5))) return std::nullopt;
  if (declaration.find("encoding", at + 1) != std::string_view::npos) return std::nullopt;
  return i + 1;
}

// The next scalar value of well-formed UTF-8 at `p`, advancing it; nothing
// for an ill-formed sequence (overlong forms, surrogates and values above
// U+10FFFF included).
inline std::optional<char32_t> Next(const std::uint8_t*& p, const std::uint8_t* end) {
  std::uint8_t lead = *p++;
  if (lead < 0x80) return lead;
  int tail = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
  if (tail == 0 || lead > 0xF4 || end - p < tail) return std::nullopt;
  char32_t value = lead & (0x3F >> tail);
  for (int i = 0; i < tail; ++i) {
    if ((p[i] & 0xC0) != 0x80) return std::nullopt;
    value = value << 6 | (p[i] & 0x3F);
  }
  p += tail;
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[tail] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return value;
}

inline void PutUnit(std::vector<std::uint8_t>& out, char32_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

}  // namespace utf16_detail

inline std::optional<std::vector<std::uint8_t>> Utf16Copy(const std::uint8_t* data, std::size_t size) {
  using namespace utf16_detail;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.substr(0, 4).find('\0') != std::string_view::npos) return std::nullopt;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::optional<std::size_t> nameAt = Utf8NameAt(text);
  if (!nameAt) return std::nullopt;
  std::vector<std::uint8_t> out{0xFF, 0xFE};
  out.reserve(2 + 2 * text.size());
  const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto* end = begin + text.size();
  for (const std::uint8_t* p = begin; p < end;) {
    if (*nameAt != std::string_view::npos && p == begin + *nameAt) {
      for (char c : std::string_view("UTF16")) PutUnit(out, static_cast<char32_t>(c));
      p += 5;
      continue;
    }
    std::optional<char32_t> value = Next(p, end);
    if (!value) return std::nullopt;
    if (*value < 0x10000) {
      PutUnit(out, *value);
    } else {
      PutUnit(out, 0xD800 + ((*value - 0x10000) >> 10));
      PutUnit(out, 0xDC00 + ((*value - 0x10000) & 0x3FF));
    }
  }
  return out;
}

}  // namespace qo_fuzz
