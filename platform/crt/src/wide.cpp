// The C runtime's wide-string functions, with C-locale behaviour whatever
// locale the process has set.
#include <crtwide.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <new>
#include <string>

namespace {

constexpr int kCompareError = INT_MAX;  // what the runtime answers for a null argument

WCHAR FoldAscii(WCHAR unit) { return (unit >= u'A' && unit <= u'Z') ? unit + (u'a' - u'A') : unit; }

bool IsSpace(WCHAR unit) { return unit == u' ' || (unit >= u'\t' && unit <= u'\r'); }

bool IsDigit(WCHAR unit) { return unit >= u'0' && unit <= u'9'; }

const WCHAR* SkipSpace(const WCHAR* text) {
  while (IsSpace(*text)) ++text;
  return text;
}

// Copies the digits at `text` into `out`; returns the end of the run.
const WCHAR* TakeDigits(const WCHAR* text, std::string& out) {
  while (IsDigit(*text)) out.push_back(static_cast<char>(*text++));
  return text;
}

// The exponent is taken only when a digit follows the e and its sign;
// otherwise "1e+" stops before the e.
void TakeExponent(const WCHAR* text, std::string& out) {
  if (*text != u'e' && *text != u'E') return;
  const WCHAR* p = text + 1;
  if (*p == u'+' || *p == u'-') ++p;
  if (!IsDigit(*p)) return;
  out.push_back('e');
  if (p[-1] == u'-') out.push_back('-');
  TakeDigits(p, out);
}

// The longest prefix that forms a decimal number, as ASCII; empty when the
// text does not begin with one.
std::string ScanNumber(const WCHAR* text) {
  std::string number;
  text = SkipSpace(text);
  if (*text == u'+' || *text == u'-') number.push_back(static_cast<char>(*text++));
  std::size_t signLength = number.size();
  text = TakeDigits(text, number);
  bool whole = number.size() > signLength;
  if (*text == u'.') {
    number.push_back('.');
    std::size_t before = number.size();
    text = TakeDigits(text + 1, number);
    if (!whole && number.size() == before) return {};
  } else if (!whole) {
    return {};
  }
  TakeExponent(text, number);
  return number;
}

// Created once and never freed: strtod_l then reads '.' as the decimal
// point even while another thread changes the process locale.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

}  // namespace

int _wcsicmp(const WCHAR* a, const WCHAR* b) {
  if (a == nullptr || b == nullptr) {
    errno = EINVAL;
    return kCompareError;
  }
  // Most names compared are equal or differ in letters, not in case, so the
  // units are folded only where they differ.
  for (;; ++a, ++b) {
    WCHAR x = *a;
    WCHAR y = *b;
    if (x == y) {
      if (x == 0) return 0;
      continue;
    }
    x = FoldAscii(x);
    y = FoldAscii(y);
    if (x != y) return static_cast<int>(x) - static_cast<int>(y);
  }
}

int _wtoi(const WCHAR* text) {
  if (text == nullptr) return 0;
  text = SkipSpace(text);
  bool negative = *text == u'-';
  if (*text == u'+' || *text == u'-') ++text;
  // Accumulated as a negative value so that INT_MIN itself fits.
  int value = 0;
  for (; IsDigit(*text); ++text) {
    int digit = *text - u'0';
    if (value < (INT_MIN + digit) / 10) {
      errno = ERANGE;
      return negative ? INT_MIN : INT_MAX;
    }
    value = value * 10 - digit;
  }
  if (negative) return value;
  if (value == INT_MIN) {
    errno = ERANGE;
    return INT_MAX;
  }
  return -value;
}

double _wtof(const WCHAR* text) {
  if (text == nullptr) return 0.0;
  try {
    std::string number = ScanNumber(text);
    if (number.empty()) return 0.0;
    locale_t c = CLocale();
    return c != nullptr ? strtod_l(number.c_str(), nullptr, c)
                                         : std::strtod(number.c_str(), nullptr);
  } catch (const std::bad_alloc&) {
    return 0.0;
  }
}
