// The C runtime's wide-string functions.
#include <crtwide.h>

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

std::string Show(const WCHAR* text) {
  if (text == nullptr) return "(null)";
  std::string shown;
  for (; *text != 0; ++text) {
    shown += *text < 0x80 ? std::string(1, static_cast<char>(*text)) : "\\u" + std::to_string(*text);
  }
  return shown;
}

int Sign(int value) { return (value > 0) - (value < 0); }

// A mismatch returns the difference of the two folded units, with the end of a string counting as
// 0: "abc" against "ab" gives 'c' - 0 = 99. Units count as unsigned, so 0xFFFF against 1 is
// positive.
TEST(Wcsicmp, FoldsOnlyAsciiLettersToLowerCase) {
  struct Case {
    const WCHAR* a;
    const WCHAR* b;
    int expected;
  };
  const Case cases[] = {
      {u"", u"", 0},
      {u"PrintTicket", u"printticket", 0},
      {u"ABC", u"abd", 'c' - 'd'},
      {u"abc", u"ab", 'c'},
      {u"", u"a", -'a'},
      // Folding to lower case puts '_' and '[' below the letters.
      {u"_", u"A", '_' - 'a'},
      {u"[", u"a", '[' - 'a'},
      {u"\u00C9", u"\u00E9", 0xC9 - 0xE9},
      {u"\u0130", u"i", 0x130 - 'i'},
      {u"a\uFFFF", u"A\u0001", 0xFFFF - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.a) + " vs " + Show(c.b));
    EXPECT_EQ(_wcsicmp(c.a, c.b), c.expected);
    // The swapped call is held to the opposite sign only, not to the exact value.
    EXPECT_EQ(Sign(_wcsicmp(c.b, c.a)), -Sign(c.expected));
  }
}

// Long names are compared several units at a time: a difference, a case
// change or an end at any unit of a word, at any alignment of either string.
TEST(Wcsicmp, FindsTheFirstDifferenceAtEveryPositionOfALongName) {
  const std::u16string name = u"psf:PageMediaSizeMediaType";
  // Works out the expected folded unit as an int, so the differences below can go negative.
  auto fold = [](char16_t unit) { return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : int{unit}; };
  for (std::size_t shift = 0; shift < 4; ++shift) {
    for (std::size_t at = 0; at < name.size(); ++at) {
      SCOPED_TRACE("shift " + std::to_string(shift) + ", unit " + std::to_string(at));
      // The dots move the compared text by 0 to 3 units of two bytes each, while name stays where
      // it is.
      std::u16string other = std::u16string(shift, u'.') + name;
      // This pointer stays valid through the writes below because they replace units in place and
      // never resize the string.
      const WCHAR* b = other.c_str() + shift;
      other[shift + at] = name[at] >= u'a' && name[at] <= u'z' ? name[at] - (u'a' - u'A') : name[at];
      EXPECT_EQ(_wcsicmp(name.c_str(), b), 0);
      // '~' is 126, above every unit of the name, so the result is negative: 'p' gives 112 - 126 =
      // -14.
      other[shift + at] = u'~';
      EXPECT_EQ(_wcsicmp(name.c_str(), b), fold(name[at]) - u'~');
      other[shift + at] = 0;
      EXPECT_EQ(_wcsicmp(name.c_str(), b), fold(name[at]));
      EXPECT_EQ(_wcsicmp(b, name.c_str()), -fold(name[at]));
    }
  }
}

// Two null pointers give the error value as well, not 0, so null never compares as equal.
TEST(Wcsicmp, NullArgumentGivesTheErrorValue) {
  EXPECT_EQ(_wcsicmp(nullptr, u"a"), 0x7FFFFFFF);
  EXPECT_EQ(_wcsicmp(u"a", nullptr), 0x7FFFFFFF);
  EXPECT_EQ(_wcsicmp(nullptr, nullptr), 0x7FFFFFFF);
}

// White space, then one sign, then digits are read up to the first other unit; with no digits the
// result is 0. Values out of range stop at the nearest int limit.
TEST(Wtoi, ParsesTheLeadingDecimalNumber) {
  struct Case {
    const WCHAR* text;
    int expected;
  };
  const Case cases[] = {
      {nullptr, 0},
      {u"", 0},
      {u"42", 42},
      {u"0042", 42},
      {u"  -17", -17},
      {u"+5", 5},
      {u" \t\n\v\f\r8", 8},
      {u"12abc", 12},
      {u"1 2", 1},
      {u"abc", 0},
      {u"-", 0},
      {u"+-1", 0},
      {u"- 1", 0},
      {u"0x1A", 0},
      {u"\u00A01", 0},   // no-break space is not white space here
      {u"\uFF11", 0},    // nor is a fullwidth digit a digit
      {u"2147483647", INT_MAX},
      {u"2147483648", INT_MAX},
      {u"-2147483648", INT_MIN},
      {u"-2147483649", INT_MIN},
      {u"99999999999999999999", INT_MAX},
      {u"-99999999999999999999", INT_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.text));
    EXPECT_EQ(_wtoi(c.text), c.expected);
  }
}

TEST(Wtoi, HandlesAHundredMegabytesOfDigits) {
  std::u16string digits(50'000'000, u'9');
  EXPECT_EQ(_wtoi(digits.c_str()), INT_MAX);
  // Leading zeros must not count towards overflow, however many there are. The '-' written below
  // replaces one of them, so the value stays 42 and only the sign changes.
  digits.assign(50'000'000, u'0');
  digits += u"42";
  EXPECT_EQ(_wtoi(digits.c_str()), 42);
  digits[0] = u'-';
  EXPECT_EQ(_wtoi(digits.c_str()), -42);
}

constexpr double kInf = std::numeric_limits<double>::infinity();

struct WtofCase {
  const WCHAR* text;
  double expected;
};

// Shared by the plain and the locale test, so both hold to the same results. An exponent without
// digits is dropped, as "1e+" gives 1.0. 9007199254740993 is 2^53 + 1, midway between two doubles,
// and one nonzero digit far behind the point tips it upwards.
const WtofCase kWtofCases[] = {
    {nullptr, 0.0},
    {u"", 0.0},
    {u"1.5", 1.5},
    {u" \t\n\v\f\r-2.25", -2.25},
    {u"+3", 3.0},
    {u".5", 0.5},
    {u"5.", 5.0},
    {u"-.5e1", -5.0},
    {u".", 0.0},
    {u"-", 0.0},
    {u"+.e1", 0.0},
    {u"1e3", 1000.0},
    {u"1E-2", 0.01},
    {u"1e", 1.0},
    {u"1e+", 1.0},
    {u"1e-x", 1.0},
    {u"2.5e+2xyz", 250.0},
    {u"1,5", 1.0},
    {u"1.2.3", 1.2},
    {u"true", 0.0},
    {u"inf", 0.0},
    {u"-infinity", 0.0},
    {u"nan", 0.0},
    {u"0x10", 0.0},
    {u"\u00A01", 0.0},
    {u"1e999", kInf},
    {u"-1e999", -kInf},
    {u"1e-999", 0.0},
    {u"0.1", 0.1},
    {u"4.9406564584124654e-324", 4.9406564584124654e-324},
    {u"2.2250738585072011e-308", 2.2250738585072011e-308},
    {u"9007199254740993", 9007199254740992.0},  // halfway: rounds to even
    {u"9007199254740993.0000000000000000001", 9007199254740994.0},
    {u"1.7976931348623157e308", 1.7976931348623157e308},
};

TEST(Wtof, ParsesTheLeadingDecimalNumber) {
  for (const auto& c : kWtofCases) {
    SCOPED_TRACE(Show(c.text));
    EXPECT_EQ(_wtof(c.text), c.expected);
  }
  // -0.0 == 0.0 holds, so only the sign bit can tell them apart.
  EXPECT_TRUE(std::signbit(_wtof(u"-0")));
}

// The decimal point stays '.' even where the process locale uses ','.
TEST(Wtof, IgnoresTheProcessLocale) {
  const char* const kCommaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
  // Copied into a string because later setlocale calls may overwrite the text behind the returned
  // pointer.
  std::string previous = std::setlocale(LC_ALL, nullptr);
  const char* chosen = nullptr;
  for (const char* name : kCommaLocales) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  for (const auto& c : kWtofCases) {
    SCOPED_TRACE(Show(c.text));
    EXPECT_EQ(_wtof(c.text), c.expected);
  }
  EXPECT_EQ(_wtof(u"1,5"), 1.0);
  // The locale belongs to the whole process, so later tests would inherit it. The checks above do
  // not stop the test on failure, so this line is still reached.
  std::setlocale(LC_ALL, previous.c_str());
}

TEST(Wtof, RoundsLongDigitStringsCorrectly) {
  // The digits alone would overflow and the exponent alone would underflow; only together do they
  // make 1.
  std::u16string text = u"1" + std::u16string(100'000, u'0') + u"e-100000";
  EXPECT_EQ(_wtof(text.c_str()), 1.0);
  text = u"0." + std::u16string(100'000, u'0') + u"1e100001";
  EXPECT_EQ(_wtof(text.c_str()), 1.0);
  // Just above the halfway point between 1 and the next double, by a digit
  // far beyond what a double holds.
  text = u"1.00000000000000011102230246251565404236316680908203125" + std::u16string(50'000, u'0') + u"1";
  EXPECT_EQ(_wtof(text.c_str()), 1.0000000000000002);
  // Without the final 1 the value is exactly 1 + 2^-53, a tie that goes to the even neighbour,
  // 1.0.
  text = u"1.00000000000000011102230246251565404236316680908203125" + std::u16string(50'000, u'0');
  EXPECT_EQ(_wtof(text.c_str()), 1.0);
  EXPECT_EQ(_wtof(std::u16string(1'000'000, u'7').c_str()), kInf);
}

}  // namespace
