// CStringW and its UTF-8 conversions.
#include <afxstr.h>
#include <oleauto.h>
#include <qo_failpoint.h>
#include <qo_utf8.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Takes the length from the string itself, so units behind an embedded null are compared too.
// Building from the pointer alone would stop at the first null.
std::basic_string<WCHAR> Units(const CStringW& text) {
  return std::basic_string<WCHAR>(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

TEST(CStringW, CopiesAreIndependent) {
  CStringW original(WSTR("Print"));
  CStringW copy(original);
  copy += WSTR("Ticket");
  copy.SetAt(0, WSTR('p'));
  EXPECT_EQ(Units(original), WSTR("Print"));
  EXPECT_EQ(Units(copy), WSTR("printTicket"));

  CStringW assigned;
  assigned = original;
  // Emptying the source after the assignment must not reach the string that was assigned from it.
  original.Empty();
  EXPECT_EQ(Units(assigned), WSTR("Print"));
  EXPECT_TRUE(original.IsEmpty());

  // Names the same object, which makes the next line a self-assignment. Releasing the old buffer
  // before taking the new one would lose the text.
  const CStringW& self = assigned;
  assigned = self;
  EXPECT_EQ(Units(assigned), WSTR("Print"));
}

// Copies share one buffer until one of them changes; every change made
// through a copy must leave the others as they were.
TEST(CStringW, ChangesThroughASharedCopyLeaveTheOthersAlone) {
  // One way to change a string and the text it must leave behind. The same change is applied to
  // two holders in turn, so it must not depend on which one it gets.
  struct Case {
    const char* what;
    std::function<void(CStringW&)> change;
    const WCHAR* changed;
  };
  // In the "= own tail" row the source lies inside the string's own buffer, 5 units in, behind "
  // psk:". Its text has to be copied before that buffer is let go.
  const Case cases[] = {
      {"SetAt", [](CStringW& s) { s.SetAt(1, WSTR('P')); }, WSTR(" Psk:Print \t")},
      {"+=", [](CStringW& s) { s += WSTR("!"); }, WSTR(" psk:Print \t!")},
      {"Append", [](CStringW& s) { s.Append(WSTR("ab"), 1); }, WSTR(" psk:Print \ta")},
      {"AppendChar", [](CStringW& s) { s.AppendChar(WSTR('z')); }, WSTR(" psk:Print \tz")},
      {"Trim", [](CStringW& s) { s.Trim(); }, WSTR("psk:Print")},
      {"TrimLeft", [](CStringW& s) { s.TrimLeft(); }, WSTR("psk:Print \t")},
      {"TrimRight", [](CStringW& s) { s.TrimRight(); }, WSTR(" psk:Print")},
      {"= own tail", [](CStringW& s) { s = s.GetString() + 5; }, WSTR("Print \t")},
      {"Empty", [](CStringW& s) { s.Empty(); }, WSTR("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CStringW original(WSTR(" psk:Print \t"));
    CStringW copy(original);
    CStringW assigned;
    assigned = original;
    // Makes sure the case starts from a shared buffer; with separate buffers the checks below
    // would pass without testing anything.
    EXPECT_EQ(copy.GetString(), original.GetString()) << "a copy shares the buffer";
    // Detaches copy from the buffer, which original and assigned still share.
    c.change(copy);
    EXPECT_EQ(Units(copy), c.changed);
    EXPECT_EQ(Units(original), WSTR(" psk:Print \t"));
    EXPECT_EQ(Units(assigned), WSTR(" psk:Print \t"));
    c.change(original);  // now the last holder but one: changes in place or anew
    EXPECT_EQ(Units(original), c.changed);
    EXPECT_EQ(Units(assigned), WSTR(" psk:Print \t"));
  }
}

// The count of a shared buffer is changed from several threads at once.
TEST(CStringW, CopiesOfOneBufferMayLiveOnManyThreads) {
  // The threads only read this object, but each copy of it raises the shared count and each
  // destructor lowers it. A lost update could free the buffer while it is still in use.
  const CStringW shared(WSTR("psk:JobDuplexAllDocumentsContiguously"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 20000; ++i) {
        CStringW copy(shared);
        CStringW second = copy;
        // Now and then second changes while shared and copy still hold the buffer, so detaching
        // also runs against the other threads' counting.
        if (i % 97 == 0) second += WSTR("x");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(Units(shared), WSTR("psk:JobDuplexAllDocumentsContiguously"));
}

// Nothing is assumed about the text left in a moved-from string. The test only assigns to it again
// and then moves from it a second time.
TEST(CStringW, MovedFromStringIsStillUsable) {
  CStringW source(WSTR("a fairly long string that is not stored inline"));
  CStringW target(std::move(source));
  EXPECT_EQ(Units(target), WSTR("a fairly long string that is not stored inline"));
  source = WSTR("again");  // a moved-from string may be assigned again
  EXPECT_EQ(Units(source), WSTR("again"));
  target = std::move(source);
  EXPECT_EQ(Units(target), WSTR("again"));
}

TEST(CStringW, NullTextIsEmptyAndTheBufferIsNeverNull) {
  CStringW fromNull(static_cast<const WCHAR*>(nullptr));
  CStringW assigned(WSTR("x"));
  assigned = static_cast<const WCHAR*>(nullptr);
  // Both ways of taking null, construction and assignment, must end in the same state: length 0
  // and a readable terminator. The implicit conversion to a pointer is held to this too.
  for (const CStringW* text : {&fromNull, &assigned}) {
    EXPECT_TRUE(text->IsEmpty());
    EXPECT_EQ(text->GetLength(), 0);
    ASSERT_NE(text->GetString(), nullptr);
    EXPECT_EQ(text->GetString()[0], WSTR('\0'));
    EXPECT_NE(static_cast<const WCHAR*>(*text), nullptr);
  }
}

// The given length decides, not the first null, and a terminator still follows the last unit. A
// null pointer is accepted with length 0 only; with a positive length it throws, as a negative
// length does.
TEST(CStringW, LengthConstructorKeepsNullUnitsAndChecksItsArguments) {
  CStringW text(WSTR("a\0b"), 3);
  EXPECT_EQ(text.GetLength(), 3);
  EXPECT_EQ(text[2], WSTR('b'));
  EXPECT_EQ(text.GetString()[3], WSTR('\0'));
  EXPECT_EQ(CStringW(WSTR("abc"), 2).GetLength(), 2);
  EXPECT_TRUE(CStringW(nullptr, 0).IsEmpty());
  EXPECT_THROW(CStringW(nullptr, 2), std::invalid_argument);
  EXPECT_THROW(CStringW(WSTR("abc"), -1), std::invalid_argument);
}

// Reading is allowed from 0 up to and including the length, where the terminator sits. Writing
// stops one earlier: SetAt(2) on a string of two units throws, so the terminator cannot be
// overwritten.
TEST(CStringW, IndexingAllowsTheTerminatorAndRejectsTheRest) {
  const CStringW text(WSTR("ab"));
  EXPECT_EQ(text.GetAt(0), WSTR('a'));
  EXPECT_EQ(text[1], WSTR('b'));
  EXPECT_EQ(text[2], WSTR('\0'));
  EXPECT_THROW(text.GetAt(3), std::invalid_argument);
  EXPECT_THROW(text.GetAt(-1), std::invalid_argument);
  CStringW changed(text);
  EXPECT_THROW(changed.SetAt(2, WSTR('c')), std::invalid_argument);
}

// Compare must give exactly -1, 0 or 1. U+1F600 sorts below U+FFFF because its first unit is the
// surrogate 0xD83D, and accented letters keep their order when case is ignored.
TEST(CStringW, ComparesOrdinallyAndCaseInsensitivelyOnlyForAscii) {
  struct Case {
    const WCHAR* a;
    const WCHAR* b;
    int compare;
    int compareNoCase;
  };
  const Case cases[] = {
      {WSTR("abc"), WSTR("abc"), 0, 0},
      {WSTR("abc"), WSTR("ABC"), 1, 0},
      {WSTR("ABC"), WSTR("abd"), -1, -1},
      {WSTR("ab"), WSTR("abc"), -1, -1},
      {WSTR(""), WSTR(""), 0, 0},
      {WSTR("\u00E9"), WSTR("\u00C9"), 1, 1},
      {WSTR("\U0001F600"), WSTR("\uFFFF"), -1, -1},  // ordinal by code unit, as wcscmp
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::basic_string<WCHAR>(c.a)) + " vs " +
                 testing::PrintToString(std::basic_string<WCHAR>(c.b)));
    CStringW a(c.a);
    EXPECT_EQ(a.Compare(c.b), c.compare);
    // Only the sign is checked here, as the size of the CompareNoCase result is left open.
    EXPECT_EQ((a.CompareNoCase(c.b) > 0) - (a.CompareNoCase(c.b) < 0), c.compareNoCase);
    CStringW b(c.b);
    // Equality has to agree with Compare whether the plain pointer stands on the left, on the
    // right or on neither side.
    EXPECT_EQ(a == b, c.compare == 0);
    EXPECT_EQ(a == c.b, c.compare == 0);
    EXPECT_EQ(c.a == b, c.compare == 0);
    EXPECT_EQ(a != b, c.compare != 0);
    EXPECT_EQ(a != c.b, c.compare != 0);
    EXPECT_EQ(c.a != b, c.compare != 0);
    EXPECT_EQ(a < b, c.compare < 0);
    EXPECT_EQ(a > c.b, c.compare > 0);
  }
  // A null argument throws here, although constructing or assigning from null gives an empty
  // string.
  EXPECT_THROW(CStringW(WSTR("a")).Compare(nullptr), std::invalid_argument);
  EXPECT_THROW(CStringW(WSTR("a")).CompareNoCase(nullptr), std::invalid_argument);
}

TEST(CStringW, EqualStringsHashAlike) {
  std::unordered_set<CStringW> names = {CStringW(WSTR("psk:JobCopies")), CStringW(WSTR("psk:PageMediaSize"))};
  // The key is put together at run time and has its own buffer, so the lookup succeeds only if
  // hash and equality use the text, not the address. The next line shows that case counts.
  EXPECT_EQ(names.count(CStringW(WSTR("psk:")) + WSTR("JobCopies")), 1u);
  EXPECT_EQ(names.count(CStringW(WSTR("psk:jobcopies"))), 0u);
}

TEST(CStringW, Concatenates) {
  CStringW name(WSTR("psk"));
  EXPECT_EQ(Units(name + CStringW(WSTR(":Job"))), WSTR("psk:Job"));
  EXPECT_EQ(Units(name + WSTR(":Job")), WSTR("psk:Job"));
  EXPECT_EQ(Units(WSTR("ns:") + name), WSTR("ns:psk"));
  EXPECT_EQ(Units(name + WSTR('!')), WSTR("psk!"));
  EXPECT_EQ(Units(WSTR('<') + name), WSTR("<psk"));
  // The operators above build new strings and must leave their operand as it was.
  EXPECT_EQ(Units(name), WSTR("psk"));

  // Grows one string through each form of append. The null pointer adds nothing, "fgh" with length
  // 2 adds "fg", and "i\0j" adds only "i", unlike the length constructor, which keeps null units.
  // This gives "abcdefgik".
  CStringW built;
  built += CStringW(WSTR("a"));
  built += WSTR("b");
  built += WSTR('c');
  built += static_cast<const WCHAR*>(nullptr);
  built.Append(CStringW(WSTR("d")));
  built.Append(WSTR("e"));
  built.Append(WSTR("fgh"), 2);
  built.Append(WSTR("i\0j"), 3);  // stops at the null unit
  built.AppendChar(WSTR('k'));
  EXPECT_EQ(Units(built), WSTR("abcdefgik"));
  EXPECT_THROW(built.Append(WSTR("x"), -1), std::invalid_argument);
}

// The source of each append is the buffer being extended, so its units must stay readable until
// they are copied, even if the string moves to a larger buffer. The length goes from 3 to 6, then
// 9, then 13.
TEST(CStringW, AppendsItself) {
  CStringW text(WSTR("abc"));
  text += text;
  EXPECT_EQ(Units(text), WSTR("abcabc"));
  text.Append(text.GetString() + 3);
  EXPECT_EQ(Units(text), WSTR("abcabcabc"));
  text.Append(text.GetString(), 4);
  EXPECT_EQ(Units(text), WSTR("abcabcabcabca"));
}

// Out-of-range arguments are clamped and do not throw. A negative start becomes 0 without
// shortening the count, so Mid(-2, 3) gives "hel"; a negative count gives an empty string.
TEST(CStringW, SubstringsClampTheirArguments) {
  const CStringW text(WSTR("hello"));
  struct Case {
    const char* name;
    CStringW result;
    const WCHAR* expected;
  };
  const Case cases[] = {
      {"Left(2)", text.Left(2), WSTR("he")},
      {"Left(-1)", text.Left(-1), WSTR("")},
      {"Left(99)", text.Left(99), WSTR("hello")},
      {"Mid(3)", text.Mid(3), WSTR("lo")},
      {"Mid(-3)", text.Mid(-3), WSTR("hello")},
      {"Mid(9)", text.Mid(9), WSTR("")},
      {"Mid(1, 3)", text.Mid(1, 3), WSTR("ell")},
      {"Mid(1, -1)", text.Mid(1, -1), WSTR("")},
      {"Mid(3, 99)", text.Mid(3, 99), WSTR("lo")},
      {"Mid(-2, 3)", text.Mid(-2, 3), WSTR("hel")},
      {"Right(2)", text.Right(2), WSTR("lo")},
      {"Right(-1)", text.Right(-1), WSTR("")},
      {"Right(99)", text.Right(99), WSTR("hello")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Units(c.result), std::basic_string<WCHAR>(c.expected));
  }
}

// A start equal to the length is still valid, so the empty string is found at 5, while 6 is past
// the end and gives -1. A negative start is not clamped as in Mid but finds nothing, and so does a
// null substring.
TEST(CStringW, FindsUnitsAndSubstrings) {
  const CStringW text(WSTR("a:b:c"));
  EXPECT_EQ(text.Find(WSTR(':')), 1);
  EXPECT_EQ(text.Find(WSTR(':'), 2), 3);
  EXPECT_EQ(text.Find(WSTR('x')), -1);
  EXPECT_EQ(text.Find(WSTR(':'), 5), -1);
  EXPECT_EQ(text.Find(WSTR(':'), -1), -1);
  EXPECT_EQ(text.Find(WSTR("b:c")), 2);
  EXPECT_EQ(text.Find(WSTR(":"), 2), 3);
  EXPECT_EQ(text.Find(WSTR("c:")), -1);
  EXPECT_EQ(text.Find(WSTR("")), 0);
  EXPECT_EQ(text.Find(WSTR(""), 5), 5);
  EXPECT_EQ(text.Find(WSTR("a"), 6), -1);
  EXPECT_EQ(text.Find(static_cast<const WCHAR*>(nullptr)), -1);
}

// Blanks between other characters stay, and text made only of blanks becomes empty. The no-break
// space U+00A0 is not trimmed.
TEST(CStringW, TrimsAsciiWhiteSpace) {
  struct Case {
    const WCHAR* text;
    const WCHAR* trimmed;
  };
  const Case cases[] = {
      {WSTR(" \t\n\v\f\r a b \r\n"), WSTR("a b")},
      {WSTR("   "), WSTR("")},
      {WSTR(""), WSTR("")},
      {WSTR("x"), WSTR("x")},
      {WSTR("\u00A0x\u00A0"), WSTR("\u00A0x\u00A0")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::basic_string<WCHAR>(c.text)));
    CStringW text(c.text);
    EXPECT_EQ(Units(text.Trim()), std::basic_string<WCHAR>(c.trimmed));
  }
  CStringW sides(WSTR("  x  "));
  // Trimming changes the string itself, so each side works on a temporary copy and sides keeps its
  // blanks for the next line.
  EXPECT_EQ(Units(CStringW(sides).TrimLeft()), WSTR("x  "));
  EXPECT_EQ(Units(CStringW(sides).TrimRight()), WSTR("  x"));
}

TEST(CStringW, AllocSysStringCopiesEveryUnit) {
  long before = QoLiveBstrs();
  // The four units are 'a', a null and a surrogate pair. Stopping at the null would give a BSTR of
  // length 1.
  const CStringW text(WSTR("a\0\U0001F600"), 4);
  BSTR copy = text.AllocSysString();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(SysStringLen(copy), 4u);
  EXPECT_EQ(std::basic_string<WCHAR>(copy, 4), Units(text));
  SysFreeString(copy);
  // The caller owns the BSTR; once it is freed, the live count is back where it began.
  EXPECT_EQ(QoLiveBstrs(), before);

  // An empty string gives a BSTR of length 0, not a null pointer, and it has to be freed like the
  // others.
  BSTR empty = CStringW().AllocSysString();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
}

// A failed allocation reaches the caller as an exception, not as a null BSTR, and leaves the live
// count unchanged.
TEST(CStringW, AllocSysStringThrowsBadAllocWhenTheAllocationFails) {
  long before = QoLiveBstrs();
  QoFailure fail;
  QoFailArm(QoFailOp::BstrAlloc, &fail);
  EXPECT_THROW(CStringW(WSTR("x")).AllocSysString(), std::bad_alloc);
  QoFailDisarmAll();
  EXPECT_EQ(QoLiveBstrs(), before);
}

TEST(QoUtf8, ConvertsNonAsciiAndNonBmpText) {
  // The 'e' is written as \x65 because a hex escape takes in every hex digit that follows it, so a
  // plain e would become part of \x9F.
  const std::string utf8 = "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC \xF0\x9F\x96\xA8";
  CStringW wide = QoCStringFromUtf8(utf8);
  EXPECT_EQ(Units(wide), WSTR("Gr\u00FC\u00DFe \u20AC \U0001F5A8"));
  EXPECT_EQ(QoUtf8FromCString(wide), utf8);
  EXPECT_EQ(Units(QoCStringFromUtf8(std::string("a\0b", 3))), std::basic_string<WCHAR>(WSTR("a\0b"), 3));
}

TEST(QoUtf8, ReplacesWhatCannotBeConverted) {
  // \xC3 needs a continuation byte but meets '(', so it becomes one U+FFFD and the '(' is kept.
  // The three bytes of the cut-off sequence at the end share a single U+FFFD.
  EXPECT_EQ(Units(QoCStringFromUtf8("a\xC3(\xF0\x9F\x96")), WSTR("a\uFFFD(\uFFFD"));
  const WCHAR lone[] = {WSTR('x'), 0xD800, WSTR('y'), 0xDC00, 0};
  EXPECT_EQ(QoUtf8FromCString(CStringW(lone)), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

}  // namespace
