#include "terminal_text.h"

#include <qo_utf8.h>

#include <algorithm>
#include <iterator>

namespace ptpc {
namespace {

struct NamedEscape {
  WCHAR unit;
  const char* escape;
};

// JSON's short escapes; the quote and the backslash only between quotes.
constexpr NamedEscape kNamedEscapes[] = {
    {u'\b', "\\b"}, {u'\t', "\\t"}, {u'\n', "\\n"}, {u'\f', "\\f"},
    {u'\r', "\\r"}, {u'"', "\\\""}, {u'\\', "\\\\"},
};
constexpr std::size_t kQuotedOnly = 2;  // the last entries of the table

// The escape of the unit, or null when it is written as it stands.
const char* NamedEscapeOf(WCHAR unit, bool quoted) {
  auto end = std::end(kNamedEscapes) - (quoted ? 0 : kQuotedOnly);
  auto found = std::find_if(std::begin(kNamedEscapes), end,
                            [unit](const NamedEscape& named) { return named.unit == unit; });
  return found == end ? nullptr : found->escape;
}

void AppendEscape(std::string& out, WCHAR unit, bool quoted) {
  if (const char* named = NamedEscapeOf(unit, quoted)) {
    out += named;
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

bool NeedsEscape(WCHAR unit, bool quoted) {
  return IsEscaped(unit) || (quoted && (unit == u'"' || unit == u'\\'));
}

// The units between escapes go over as one piece: the escaped units are
// never surrogates, so a pair is never split.
std::string EscapedUnits(const CString& text, bool quoted) {
  std::string out;
  const WCHAR* units = text.GetString();
  int start = 0;
  for (int i = 0; i <= text.GetLength(); ++i) {
    bool end = i == text.GetLength();
    if (!end && !NeedsEscape(units[i], quoted)) continue;
    if (i > start) out += QoUtf8FromCString(CString(units + start, i - start));
    if (!end) AppendEscape(out, units[i], quoted);
    start = i + 1;
  }
  return out;
}

}  // namespace

bool IsEscaped(WCHAR unit) {
  return unit < 0x20 || (unit >= 0x7F && unit < 0xA0) || unit == 0x2028 || unit == 0x2029;
}

bool HoldsEscaped(std::string_view text) {
  CString units = QoCStringFromUtf8(text);
  const WCHAR* begin = units.GetString();
  return std::any_of(begin, begin + units.GetLength(), IsEscaped);
}

std::string Escaped(const CString& text) { return EscapedUnits(text, false); }
std::string Escaped(std::string_view text) { return Escaped(QoCStringFromUtf8(text)); }

std::string Quoted(const CString& text) { return '"' + EscapedUnits(text, true) + '"'; }
std::string Quoted(std::string_view text) { return Quoted(QoCStringFromUtf8(text)); }

}  // namespace ptpc
