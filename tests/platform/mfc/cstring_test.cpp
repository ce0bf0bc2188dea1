// CStringW and its UTF-8 conversions.
#include <afxstr.h>
#include <oleauto.h>
#include <qo_failpoint.h>
#include <qo_utf8.h>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>

namespace {

std::u16string Units(const CStringW& text) {
  return std::u16string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

TEST(CStringW, CopiesAreIndependent) {
  CStringW original(u"Print");
  CStringW copy(original);
  copy += u"Ticket";
  copy.SetAt(0, u'p');
  EXPECT_EQ(Units(original), u"Print");
  EXPECT_EQ(Units(copy), u"printTicket");

  CStringW assigned;
  assigned = original;
  original.Empty();
  EXPECT_EQ(Units(assigned), u"Print");
  EXPECT_TRUE(original.IsEmpty());

  const CStringW& self = assigned;
  assigned = self;
  EXPECT_EQ(Units(assigned), u"Print");
}

TEST(CStringW, MovedFromStringIsStillUsable) {
  CStringW source(u"a fairly long string that is not stored inline");
  CStringW target(std::move(source));
  EXPECT_EQ(Units(target), u"a fairly long string that is not stored inline");
  source = u"again";  // a moved-from string may be assigned again
  EXPECT_EQ(Units(source), u"again");
  target = std::move(source);
  EXPECT_EQ(Units(target), u"again");
}

TEST(CStringW, NullTextIsEmptyAndTheBufferIsNeverNull) {
  CStringW fromNull(static_cast<const WCHAR*>(nullptr));
  CStringW assigned(u"x");
  assigned = static_cast<const WCHAR*>(nullptr);
  for (const CStringW* text : {&fromNull, &assigned}) {
    EXPECT_TRUE(text->IsEmpty());
    EXPECT_EQ(text->GetLength(), 0);
    ASSERT_NE(text->GetString(), nullptr);
    EXPECT_EQ(text->GetString()[0], u'\0');
    EXPECT_NE(static_cast<const WCHAR*>(*text), nullptr);
  }
}

TEST(CStringW, LengthConstructorKeepsNullUnitsAndChecksItsArguments) {
  CStringW text(u"a\0b", 3);
  EXPECT_EQ(text.GetLength(), 3);
  EXPECT_EQ(text[2], u'b');
  EXPECT_EQ(text.GetString()[3], u'\0');
  EXPECT_EQ(CStringW(u"abc", 2).GetLength(), 2);
  EXPECT_TRUE(CStringW(nullptr, 0).IsEmpty());
  EXPECT_THROW(CStringW(nullptr, 2), std::invalid_argument);
  EXPECT_THROW(CStringW(u"abc", -1), std::invalid_argument);
}

TEST(CStringW, IndexingAllowsTheTerminatorAndRejectsTheRest) {
  const CStringW text(u"ab");
  EXPECT_EQ(text.GetAt(0), u'a');
  EXPECT_EQ(text[1], u'b');
  EXPECT_EQ(text[2], u'\0');
  EXPECT_THROW(text.GetAt(3), std::invalid_argument);
  EXPECT_THROW(text.GetAt(-1), std::invalid_argument);
  CStringW changed(text);
  EXPECT_THROW(changed.SetAt(2, u'c'), std::invalid_argument);
}

TEST(CStringW, ComparesOrdinallyAndCaseInsensitivelyOnlyForAscii) {
  struct Case {
    const WCHAR* a;
    const WCHAR* b;
    int compare;
    int compareNoCase;
  };
  const Case cases[] = {
      {u"abc", u"abc", 0, 0},
      {u"abc", u"ABC", 1, 0},
      {u"ABC", u"abd", -1, -1},
      {u"ab", u"abc", -1, -1},
      {u"", u"", 0, 0},
      {u"\u00E9", u"\u00C9", 1, 1},
      {u"\U0001F600", u"\uFFFF", -1, -1},  // ordinal by code unit, as wcscmp
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.a)) + " vs " +
                 testing::PrintToString(std::u16string(c.b)));
    CStringW a(c.a);
    EXPECT_EQ(a.Compare(c.b), c.compare);
    EXPECT_EQ((a.CompareNoCase(c.b) > 0) - (a.CompareNoCase(c.b) < 0), c.compareNoCase);
    CStringW b(c.b);
    EXPECT_EQ(a == b, c.compare == 0);
    EXPECT_EQ(a == c.b, c.compare == 0);
    EXPECT_EQ(c.a == b, c.compare == 0);
    EXPECT_EQ(a != b, c.compare != 0);
    EXPECT_EQ(a != c.b, c.compare != 0);
    EXPECT_EQ(c.a != b, c.compare != 0);
    EXPECT_EQ(a < b, c.compare < 0);
    EXPECT_EQ(a > c.b, c.compare > 0);
  }
  EXPECT_THROW(CStringW(u"a").Compare(nullptr), std::invalid_argument);
  EXPECT_THROW(CStringW(u"a").CompareNoCase(nullptr), std::invalid_argument);
}

TEST(CStringW, EqualStringsHashAlike) {
  std::unordered_set<CStringW> names = {CStringW(u"psk:JobCopies"), CStringW(u"psk:PageMediaSize")};
  EXPECT_EQ(names.count(CStringW(u"psk:") + u"JobCopies"), 1u);
  EXPECT_EQ(names.count(CStringW(u"psk:jobcopies")), 0u);
}

TEST(CStringW, Concatenates) {
  CStringW name(u"psk");
  EXPECT_EQ(Units(name + CStringW(u":Job")), u"psk:Job");
  EXPECT_EQ(Units(name + u":Job"), u"psk:Job");
  EXPECT_EQ(Units(u"ns:" + name), u"ns:psk");
  EXPECT_EQ(Units(name + u'!'), u"psk!");
  EXPECT_EQ(Units(u'<' + name), u"<psk");
  EXPECT_EQ(Units(name), u"psk");

  CStringW built;
  built += CStringW(u"a");
  built += u"b";
  built += u'c';
  built += static_cast<const WCHAR*>(nullptr);
  built.Append(CStringW(u"d"));
  built.Append(u"e");
  built.Append(u"fgh", 2);
  built.Append(u"i\0j", 3);  // stops at the null unit
  built.AppendChar(u'k');
  EXPECT_EQ(Units(built), u"abcdefgik");
  EXPECT_THROW(built.Append(u"x", -1), std::invalid_argument);
}

TEST(CStringW, AppendsItself) {
  CStringW text(u"abc");
  text += text;
  EXPECT_EQ(Units(text), u"abcabc");
  text.Append(text.GetString() + 3);
  EXPECT_EQ(Units(text), u"abcabcabc");
  text.Append(text.GetString(), 4);
  EXPECT_EQ(Units(text), u"abcabcabcabca");
}

TEST(CStringW, SubstringsClampTheirArguments) {
  const CStringW text(u"hello");
  struct Case {
    const char* name;
    CStringW result;
    const WCHAR* expected;
  };
  const Case cases[] = {
      {"Left(2)", text.Left(2), u"he"},
      {"Left(-1)", text.Left(-1), u""},
      {"Left(99)", text.Left(99), u"hello"},
      {"Mid(3)", text.Mid(3), u"lo"},
      {"Mid(-3)", text.Mid(-3), u"hello"},
      {"Mid(9)", text.Mid(9), u""},
      {"Mid(1, 3)", text.Mid(1, 3), u"ell"},
      {"Mid(1, -1)", text.Mid(1, -1), u""},
      {"Mid(3, 99)", text.Mid(3, 99), u"lo"},
      {"Mid(-2, 3)", text.Mid(-2, 3), u"hel"},
      {"Right(2)", text.Right(2), u"lo"},
      {"Right(-1)", text.Right(-1), u""},
      {"Right(99)", text.Right(99), u"hello"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Units(c.result), std::u16string(c.expected));
  }
}

TEST(CStringW, FindsUnitsAndSubstrings) {
  const CStringW text(u"a:b:c");
  EXPECT_EQ(text.Find(u':'), 1);
  EXPECT_EQ(text.Find(u':', 2), 3);
  EXPECT_EQ(text.Find(u'x'), -1);
  EXPECT_EQ(text.Find(u':', 5), -1);
  EXPECT_EQ(text.Find(u':', -1), -1);
  EXPECT_EQ(text.Find(u"b:c"), 2);
  EXPECT_EQ(text.Find(u":", 2), 3);
  EXPECT_EQ(text.Find(u"c:"), -1);
  EXPECT_EQ(text.Find(u""), 0);
  EXPECT_EQ(text.Find(u"", 5), 5);
  EXPECT_EQ(text.Find(u"a", 6), -1);
  EXPECT_EQ(text.Find(static_cast<const WCHAR*>(nullptr)), -1);
}

TEST(CStringW, TrimsAsciiWhiteSpace) {
  struct Case {
    const WCHAR* text;
    const WCHAR* trimmed;
  };
  const Case cases[] = {
      {u" \t\n\v\f\r a b \r\n", u"a b"},
      {u"   ", u""},
      {u"", u""},
      {u"x", u"x"},
      {u"\u00A0x\u00A0", u"\u00A0x\u00A0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
    CStringW text(c.text);
    EXPECT_EQ(Units(text.Trim()), std::u16string(c.trimmed));
  }
  CStringW sides(u"  x  ");
  EXPECT_EQ(Units(CStringW(sides).TrimLeft()), u"x  ");
  EXPECT_EQ(Units(CStringW(sides).TrimRight()), u"  x");
}

TEST(CStringW, AllocSysStringCopiesEveryUnit) {
  long before = QoLiveBstrs();
  const CStringW text(u"a\0\U0001F600", 4);
  BSTR copy = text.AllocSysString();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(SysStringLen(copy), 4u);
  EXPECT_EQ(std::u16string(copy, 4), Units(text));
  SysFreeString(copy);
  EXPECT_EQ(QoLiveBstrs(), before);

  BSTR empty = CStringW().AllocSysString();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
}

TEST(CStringW, AllocSysStringThrowsBadAllocWhenTheAllocationFails) {
  long before = QoLiveBstrs();
  QoFailure fail;
  QoFailArm(QoFailOp::BstrAlloc, &fail);
  EXPECT_THROW(CStringW(u"x").AllocSysString(), std::bad_alloc);
  QoFailDisarmAll();
  EXPECT_EQ(QoLiveBstrs(), before);
}

TEST(QoUtf8, ConvertsNonAsciiAndNonBmpText) {
  const std::string utf8 = "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC \xF0\x9F\x96\xA8";
  CStringW wide = QoCStringFromUtf8(utf8);
  EXPECT_EQ(Units(wide), u"Gr\u00FC\u00DFe \u20AC \U0001F5A8");
  EXPECT_EQ(QoUtf8FromCString(wide), utf8);
  EXPECT_EQ(Units(QoCStringFromUtf8(std::string("a\0b", 3))), std::u16string(u"a\0b", 3));
}

TEST(QoUtf8, ReplacesWhatCannotBeConverted) {
  EXPECT_EQ(Units(QoCStringFromUtf8("a\xC3(\xF0\x9F\x96")), u"a\uFFFD(\uFFFD");
  const WCHAR lone[] = {u'x', 0xD800, u'y', 0xDC00, 0};
  EXPECT_EQ(QoUtf8FromCString(CStringW(lone)), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

}  // namespace
