// The thread's last-error value and MultiByteToWideChar.
#include <winbase.h>

#include <qo_failpoint.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Checks that the last error is kept per thread and that byte text converts to UTF-16 with the
// right units, counts and error codes. The mapping tests go through Convert, which measures,
// allocates and then converts. The failure tests call MultiByteToWideChar directly and read
// GetLastError right after it. Where a table of failures is run, the last error is first set to
// ERROR_SUCCESS, so that a code left by the previous row cannot pass for the expected one.
TEST(LastError, BelongsToTheThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // Starts at a value other than ERROR_SUCCESS, so the zero expected below must have come from the
  // other thread's GetLastError.
  DWORD seenByOther = 1;
  std::thread other([&] {
    seenByOther = GetLastError();
    SetLastError(ERROR_INVALID_FLAGS);
  });
  // The lambda writes seenByOther by reference, so it may be read only after the join.
  other.join();
  EXPECT_EQ(seenByOther, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// Converts through a buffer sized by a first, measuring call.
std::u16string Convert(UINT codePage, DWORD flags, const std::string& text) {
  // The explicit length makes embedded nulls ordinary input and adds no terminator: "a\0b"
  // measures 3. An empty text would pass length 0, which is refused as a bad argument.
  int needed = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  EXPECT_GT(needed, 0) << "last error " << GetLastError();
  // EXPECT_GT does not stop the function. Returning here keeps a failed measurement from becoming
  // a buffer size.
  if (needed <= 0) return u"<failed>";
  std::u16string out(static_cast<std::size_t>(needed), u'?');
  int written = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), needed);
  EXPECT_EQ(written, needed);
  return out;
}

TEST(MultiByteToWideChar, MapsWindows1252) {
  struct Case {
    std::string bytes;
    std::u16string wide;
  };
  // Bytes 0x80 to 0x9F are where Windows-1252 departs from Latin-1, such as 0x80 for U+20AC. From
  // 0xA0 up, byte and code point have the same number.
  const Case cases[] = {
      {"Az09 ~", u"Az09 ~"},
      {"\x80\x82\x83\x8E\x91\x99\x9C\x9F", u"\u20AC\u201A\u0192\u017D\u2018\u2122\u0153\u0178"},
      {"\xA0\xA9\xC9\xFF", u"\u00A0\u00A9\u00C9\u00FF"},
      {"caf\xE9 \x80", u"caf\u00E9 \u20AC"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(Convert(CP_ACP, 0, c.bytes), c.wide);
    EXPECT_EQ(Convert(CP_ACP, MB_PRECOMPOSED | MB_ERR_INVALID_CHARS, c.bytes), c.wide);
  }
}

TEST(MultiByteToWideChar, ConvertsUtf8) {
  // Ten bytes in sequences of one, two, three and four become five units, since U+1F600 takes a
  // surrogate pair.
  EXPECT_EQ(Convert(CP_UTF8, 0, "x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), u"x\u00E9\u20AC\U0001F600");
  EXPECT_EQ(Convert(CP_UTF8, MB_ERR_INVALID_CHARS, "plain"), u"plain");
}

// Unmappable input fails whether or not the caller asked for strictness.
TEST(MultiByteToWideChar, FailsOnUnmappableInput) {
  struct Case {
    UINT codePage;
    std::string bytes;
  };
  // The five CP_ACP bytes have no character in Windows-1252. The UTF-8 rows are a truncated
  // sequence, an overlong null, an encoded surrogate and a byte that UTF-8 never uses.
  const Case cases[] = {
      {CP_ACP, "\x81"}, {CP_ACP, "ab\x8D"}, {CP_ACP, "\x8F"}, {CP_ACP, "\x90"}, {CP_ACP, "\x9D z"},
      {CP_UTF8, "\xC3"}, {CP_UTF8, "a\xC0\x80"}, {CP_UTF8, "\xED\xA0\x80"}, {CP_UTF8, "\xFF"},
  };
  for (const auto& c : cases) {
    for (DWORD flags : {0u, MB_ERR_INVALID_CHARS}) {
      SCOPED_TRACE(testing::PrintToString(c.bytes) + " flags " + std::to_string(flags));
      // Longer than any converted case, so a failure cannot come from lack of room.
      WCHAR buffer[16];
      SetLastError(ERROR_SUCCESS);
      EXPECT_EQ(MultiByteToWideChar(c.codePage, flags, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                    buffer, 16),
                0);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
  }
}

TEST(MultiByteToWideChar, RejectsBadArguments) {
  WCHAR buffer[8];
  struct Case {
    const char* name;
    UINT codePage;
    DWORD flags;
    const char* text;
    int length;
    WCHAR* wide;
    int wideSize;
    DWORD error;
  };
  // Each row breaks one rule. The last two need more than the 8 units given: ten characters need
  // 10, and "abcdefgh" with its null needs 9.
  const Case cases[] = {
      {"null text", CP_ACP, 0, nullptr, 3, buffer, 8, ERROR_INVALID_PARAMETER},
      {"zero length", CP_ACP, 0, "abc", 0, buffer, 8, ERROR_INVALID_PARAMETER},
      {"length below -1", CP_ACP, 0, "abc", -2, buffer, 8, ERROR_INVALID_PARAMETER},
      {"negative size", CP_ACP, 0, "abc", 3, buffer, -1, ERROR_INVALID_PARAMETER},
      {"null buffer with a size", CP_ACP, 0, "abc", 3, nullptr, 8, ERROR_INVALID_PARAMETER},
      {"code page 437", 437, 0, "abc", 3, buffer, 8, ERROR_INVALID_PARAMETER},
      {"code page 1252 by number", 1252, 0, "abc", 3, buffer, 8, ERROR_INVALID_PARAMETER},
      {"composite flag", CP_ACP, 0x2, "abc", 3, buffer, 8, ERROR_INVALID_FLAGS},
      {"glyph chars flag", CP_ACP, 0x4, "abc", 3, buffer, 8, ERROR_INVALID_FLAGS},
      {"precomposed with UTF-8", CP_UTF8, MB_PRECOMPOSED, "abc", 3, buffer, 8, ERROR_INVALID_FLAGS},
      {"buffer too small", CP_ACP, 0, "abcdefghij", 10, buffer, 8, ERROR_INSUFFICIENT_BUFFER},
      {"no room for the null", CP_UTF8, 0, "abcdefgh", -1, buffer, 8, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(MultiByteToWideChar(c.codePage, c.flags, c.text, c.length, c.wide, c.wideSize), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(MultiByteToWideChar, MinusOneLengthConvertsAndCountsTheNull) {
  for (UINT codePage : {CP_ACP, CP_UTF8}) {
    SCOPED_TRACE(codePage);
    EXPECT_EQ(MultiByteToWideChar(codePage, 0, "abc", -1, nullptr, 0), 4);
    // Filled with a character other than null, so the null compared below must have been written
    // by the call.
    WCHAR buffer[4] = {u'x', u'x', u'x', u'x'};
    ASSERT_EQ(MultiByteToWideChar(codePage, 0, "abc", -1, buffer, 4), 4);
    EXPECT_EQ(std::u16string(buffer, 4), std::u16string(u"abc\0", 4));
    // Only the three characters when the length is given: no null is written.
    WCHAR exact[3];
    EXPECT_EQ(MultiByteToWideChar(codePage, 0, "abc", 3, exact, 3), 3);
  }
}

TEST(MultiByteToWideChar, FailpointSetsItsResultAsTheLastError) {
  QoFailure fail;
  fail.hr = E_OUTOFMEMORY;
  QoFailArm(QoFailOp::AnsiConversion, &fail);
  WCHAR buffer[4];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, buffer, 4), 0);
  // HRESULT_FROM_WIN32 turns Win32 code 14 into 0x8007000E, which is E_OUTOFMEMORY.
  EXPECT_EQ(HRESULT_FROM_WIN32(GetLastError()), E_OUTOFMEMORY);
  // The same call now succeeds: the armed failure was used up by the first one.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, buffer, 4), 3);
  QoFailDisarmAll();
}

}  // namespace
