#include <string>

#include <gtest/gtest.h>

#include "qo_test_xml.h"
#include "xml/shared_texts.h"

namespace {

using Units = std::basic_string<WCHAR>;

Units Numbered(int i) {
  Units text = WSTR("psk:Option");
  for (char c : std::to_string(i)) text += static_cast<WCHAR>(c);
  return text;
}

TEST(SharedTexts, EqualShortTextsShareABufferOnlyInsideAScope) {
  const Units longText(65, WSTR('x'));
  {
    qoptpc::SharedTextScope scope;
    CString first = qoptpc::SharedText(WSTR("psk:ISOA4"));
    CString second = qoptpc::SharedText(WSTR("psk:ISOA4"));
    CString other = qoptpc::SharedText(WSTR("psk:ISOA3"));
    EXPECT_EQ(first.GetString(), second.GetString());
    EXPECT_NE(first.GetString(), other.GetString());
    EXPECT_EQ(qo_test::Text(other), WSTR("psk:ISOA3"));
    // A change to one holder leaves the others, and the table, alone.
    second.SetAt(0, WSTR('P'));
    EXPECT_EQ(qo_test::Text(qoptpc::SharedText(WSTR("psk:ISOA4"))), WSTR("psk:ISOA4"));

    CString longFirst = qoptpc::SharedText(longText.c_str());
    CString longSecond = qoptpc::SharedText(longText.c_str());
    EXPECT_NE(longFirst.GetString(), longSecond.GetString()) << "long texts are not looked up";
    EXPECT_EQ(qo_test::Text(longSecond), longText);
    EXPECT_TRUE(qoptpc::SharedText(nullptr).IsEmpty());

    // A text of known length, or a BSTR by its prefix, is the same text.
    _bstr_t bstr(WSTR("psk:ISOA4"));
    EXPECT_EQ(qoptpc::SharedBstrText(bstr.GetBSTR()).GetString(), first.GetString());
    EXPECT_EQ(qoptpc::SharedText(WSTR("psk:ISOA3x"), 9).GetString(), other.GetString());
    EXPECT_TRUE(qoptpc::SharedBstrText(nullptr).IsEmpty());
    EXPECT_TRUE(qoptpc::SharedText(WSTR("x"), 0).IsEmpty());
  }
  CString first = qoptpc::SharedText(WSTR("psk:ISOA4"));
  CString second = qoptpc::SharedText(WSTR("psk:ISOA4"));
  EXPECT_NE(first.GetString(), second.GetString());
}

// Far more different texts than the table holds: each comes back as it
// was, and the ones that stay in the table are still shared.
TEST(SharedTexts, ManyDifferentTextsComeBackIntact) {
  qoptpc::SharedTextScope scope;
  for (int i = 0; i < 20000; ++i) {
    const Units text = Numbered(i);
    ASSERT_EQ(qo_test::Text(qoptpc::SharedText(text.c_str())), text);
  }
  CString again = qoptpc::SharedText(WSTR("psk:Option19999"));
  EXPECT_EQ(again.GetString(), qoptpc::SharedText(WSTR("psk:Option19999")).GetString());
}

}  // namespace
