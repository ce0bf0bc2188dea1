// The stand-in's internal UTF-8 <-> UTF-16 conversion.
#include <qo_utf.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ValidCase {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

// Boundaries of every sequence length, and ASCII runs long enough to go
// through the eight-byte path with the multi-byte text at odd offsets.
const std::vector<ValidCase> kValid = {
    {"empty", "", u""},
    {"ascii", "Hello", u"Hello"},
    {"nul byte", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    {"two bytes", "\xC2\x80\xC3\xA9\xDF\xBF", u"\u0080\u00E9\u07FF"},
    {"three bytes", "\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBF", u"\u0800\u20AC\uFFFF"},
    {"below surrogates", "\xED\x9F\xBF", u"\uD7FF"},
    {"four bytes", "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", u"\U00010000\U0001F600\U0010FFFF"},
    {"long ascii then euro", "0123456789abcdefg\xE2\x82\xAC", u"0123456789abcdefg\u20AC"},
    {"mixed runs", "abcdefghi\xC3\xA9jklmnopqrstu\xF0\x9F\x98\x80vwxyz0123",
     u"abcdefghi\u00E9jklmnopqrstu\U0001F600vwxyz0123"},
};

const char* const kMalformed[] = {
    "\x80",              // stray continuation byte
    "abc\xBF",           //
    "\xC0\x80",          // overlong NUL
    "\xC1\xBF",          // overlong two-byte
    "\xE0\x80\x80",      // overlong three-byte
    "\xE0\x9F\xBF",      //
    "\xF0\x80\x80\x80",  // overlong four-byte
    "\xF0\x8F\xBF\xBF",  //
    "\xED\xA0\x80",      // high surrogate
    "\xED\xBF\xBF",      // low surrogate
    "\xF4\x90\x80\x80",  // above U+10FFFF
    "\xF5\x80\x80\x80",  //
    "\xFE",              //
    "\xFF",              //
    "\xE2\x82",          // truncated at the end
    "\xF0\x9F\x98",      //
    "\xE2\x28\xA1",      // continuation missing in the middle
    "0123456789\xC3",    // truncated after the fast path
};

TEST(Utf8ToUtf16, ConvertsWellFormedText) {
  for (const auto& c : kValid) {
    SCOPED_TRACE(c.name);
    std::u16string out = u"stale";
    ASSERT_TRUE(qo::Utf8ToUtf16(c.utf8, out));
    EXPECT_EQ(out, c.utf16);
    EXPECT_EQ(qo::Utf8ToUtf16Lenient(c.utf8), c.utf16);
    std::u16string unchecked(c.utf8.size(), u'\0');
    unchecked.resize(qo::Utf8ToUtf16Unchecked(c.utf8.data(), c.utf8.size(), unchecked.data()));
    EXPECT_EQ(unchecked, c.utf16);
    EXPECT_EQ(qo::Utf16ToUtf8(c.utf16), c.utf8);
  }
}

TEST(Utf8ToUtf16, RejectsMalformedText) {
  for (const char* bytes : kMalformed) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    std::u16string out;
    EXPECT_FALSE(qo::Utf8ToUtf16(bytes, out));
    // Prefixed and followed by text, so the fault is not only at the edges.
    EXPECT_FALSE(qo::Utf8ToUtf16(std::string("ab") + bytes + "cd", out));
  }
}

TEST(Utf8ToUtf16, UncheckedStaysWithinTheBufferOnMalformedText) {
  for (const char* bytes : kMalformed) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    std::string text(bytes);
    std::vector<char16_t> out(text.size());
    EXPECT_LE(qo::Utf8ToUtf16Unchecked(text.data(), text.size(), out.data()), text.size());
  }
}

// The ASCII fast path widens blocks of sixteen, eight and four bytes, the
// last one overlapping the one before: a character of each length, and a
// malformed byte, at every offset of ASCII runs of every length up to more
// than two blocks, so that it falls in every lane of every kind of block.
TEST(Utf8ToUtf16, ConvertsNonAsciiAtEveryOffsetOfAnAsciiRun) {
  struct Case {
    std::string utf8;
    std::u16string utf16;  // empty: malformed
  };
  const Case cases[] = {
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xFF", u""},
  };
  const std::string ascii = "<psf:Option name='psk:ISOA4'>0123456789abcdefghijklmnopqrstuvwx";
  for (const auto& c : cases) {
    for (std::size_t length = 0; length <= 40; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        SCOPED_TRACE(testing::PrintToString(c.utf8) + " at " + std::to_string(at) + " of " + std::to_string(length));
        std::string utf8 = ascii.substr(0, at) + c.utf8 + ascii.substr(at, length - at);
        std::u16string head(ascii.begin(), ascii.begin() + static_cast<std::ptrdiff_t>(at));
        std::u16string tail(ascii.begin() + static_cast<std::ptrdiff_t>(at),
                            ascii.begin() + static_cast<std::ptrdiff_t>(length));
        std::u16string expected = head + (c.utf16.empty() ? u"\uFFFD" : c.utf16) + tail;
        std::u16string strict;
        ASSERT_EQ(qo::Utf8ToUtf16(utf8, strict), !c.utf16.empty());
        if (!c.utf16.empty()) {
          ASSERT_EQ(strict, expected);
        }
        ASSERT_EQ(qo::Utf8ToUtf16Lenient(utf8), expected);
        std::u16string unchecked(utf8.size(), u'\0');
        unchecked.resize(qo::Utf8ToUtf16Unchecked(utf8.data(), utf8.size(), unchecked.data()));
        ASSERT_EQ(unchecked, expected);
      }
      ASSERT_EQ(qo::Utf8ToUtf16Lenient(ascii.substr(0, length)),
                std::u16string(ascii.begin(), ascii.begin() + static_cast<std::ptrdiff_t>(length)));
    }
  }
}

// One U+FFFD for each maximal ill-formed subpart, so a truncated sequence
// costs one replacement and the following character survives.
TEST(Utf8ToUtf16Lenient, ReplacesEachMalformedSubpart) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"\xE2\x82", u"\uFFFD"},
      {"a\xF0\x9F\x98" "b", u"a\uFFFDb"},
      {"\xC0\x80", u"\uFFFD\uFFFD"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xE2\x28\xA1", u"\uFFFD(\uFFFD"},
      {"\xFF\xC3\xA9", u"\uFFFD\u00E9"},
      {"0123456789\x80xyz", u"0123456789\uFFFDxyz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    EXPECT_EQ(qo::Utf8ToUtf16Lenient(c.utf8), c.utf16);
  }
}

TEST(Utf16ToUtf8, ReplacesUnpairedSurrogates) {
  struct Case {
    std::u16string utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {std::u16string(1, 0xD83D), "\xEF\xBF\xBD"},
      {std::u16string(1, 0xDE00) + u"a", "\xEF\xBF\xBD" "a"},
      {std::u16string(1, 0xD83D) + u"a", "\xEF\xBF\xBD" "a"},
      {std::u16string{0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {std::u16string{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    EXPECT_EQ(qo::Utf16ToUtf8(c.utf16), c.utf8);
  }
}

// Every scalar value, encoded by one direction and decoded by all three.
TEST(Utf8ToUtf16, RoundTripsEveryScalarValue) {
  std::u16string all;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x10000) {
      all.push_back(static_cast<char16_t>(cp));
    } else {
      all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  std::string utf8 = qo::Utf16ToUtf8(all);
  std::u16string strict;
  ASSERT_TRUE(qo::Utf8ToUtf16(utf8, strict));
  EXPECT_TRUE(strict == all);
  EXPECT_TRUE(qo::Utf8ToUtf16Lenient(utf8) == all);
  std::u16string unchecked(utf8.size(), u'\0');
  unchecked.resize(qo::Utf8ToUtf16Unchecked(utf8.data(), utf8.size(), unchecked.data()));
  EXPECT_TRUE(unchecked == all);
}

}  // namespace
