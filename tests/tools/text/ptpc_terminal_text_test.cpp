// The one rule by which every text view of ptpc writes what a terminal
// would act on, checked on the rule itself and on what XML cannot carry
// to the tool (ESC, a lone surrogate).
#include <string>

#include <gtest/gtest.h>
#include <qo_utf8.h>

#include "output.h"
#include "record_text.h"
#include "schema_view.h"
#include "terminal_text.h"

namespace {

using ptpc::Escaped;
using ptpc::HoldsEscaped;
using ptpc::Quoted;

struct Case {
  const char* what;
  std::string text;  // UTF-8
  std::string escaped;
  std::string quoted;  // without the quotes around it
  bool held = true;     // an escaped character among them
};

TEST(PtpcTerminalText, EscapesControlsAndLineSeparatorsAlone) {
  const Case cases[] = {
      {"tab and line feed", "a\tb\nc", "a\\tb\\nc", "a\\tb\\nc"},
      {"the other short escapes", "\r\b\f", "\\r\\b\\f", "\\r\\b\\f"},
      {"ESC", "\x1b[31m", "\\u001b[31m", "\\u001b[31m"},
      {"NUL and U+001F", std::string("\0\x1f", 2), "\\u0000\\u001f", "\\u0000\\u001f"},
      {"DEL", "a\x7f", "a\\u007f", "a\\u007f"},
      {"C1 CSI U+009B", "\xC2\x9B" "2J", "\\u009b2J", "\\u009b2J"},
      {"U+0080", "\xC2\x80", "\\u0080", "\\u0080"},
      {"U+2028", "a\xE2\x80\xA8z", "a\\u2028z", "a\\u2028z"},
      {"U+2029", "a\xE2\x80\xA9z", "a\\u2029z", "a\\u2029z"},
      {"quote and backslash", "say \"hi\" \\", "say \"hi\" \\", "say \\\"hi\\\" \\\\", false},
      {"bytes that are not UTF-8", "a\xFFz", "a\xEF\xBF\xBDz", "a\xEF\xBF\xBDz", false},
      {"space, U+00A0 and U+202F", "a b\xC2\xA0" "c\xE2\x80\xAF", "a b\xC2\xA0" "c\xE2\x80\xAF",
       "a b\xC2\xA0" "c\xE2\x80\xAF", false},
      {"ordinary non-ASCII", "\xE3\x81\xAF\xE3\x81\x8C\xE3\x81\x8D L\xC3\xA9gal \xF0\x9F\x96\xA8",
       "\xE3\x81\xAF\xE3\x81\x8C\xE3\x81\x8D L\xC3\xA9gal \xF0\x9F\x96\xA8",
       "\xE3\x81\xAF\xE3\x81\x8C\xE3\x81\x8D L\xC3\xA9gal \xF0\x9F\x96\xA8", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Escaped(std::string_view(c.text)), c.escaped);
    EXPECT_EQ(Quoted(std::string_view(c.text)), "\"" + c.quoted + "\"");
    EXPECT_EQ(HoldsEscaped(c.text), c.held);
  }
}

// A lone surrogate is no character: all a terminal could show is U+FFFD.
// A pair is one character and goes over whole.
TEST(PtpcTerminalText, ShowsALoneSurrogateAsTheReplacementCharacter) {
  const WCHAR lone[] = {u'a', 0xD800, u'\t', 0xDC00, 0};
  const WCHAR pair[] = {0xD83D, 0xDDA8, u'\n', 0};
  EXPECT_EQ(Escaped(CString(lone)), "a\xEF\xBF\xBD\\t\xEF\xBF\xBD");
  EXPECT_EQ(Quoted(CString(pair)), "\"\xF0\x9F\x96\xA8\\n\"");
}

// Names are shown as written unless empty or holding a space or an escaped
// character; a long one is cut inside its quotes.
TEST(PtpcTerminalText, QuotesOnlyTheNamesThatNeedIt) {
  const struct {
    CString name;
    std::string shown;
  } cases[] = {
      {WSTR("psk:ISOA4"), "psk:ISOA4"},
      {WSTR(""), "\"\""},
      {WSTR("ns:a b"), "\"ns:a b\""},
      {WSTR("ns:a\x7F"), "\"ns:a\\u007f\""},
      {WSTR("ns:\x9B" "2J"), "\"ns:\\u009b2J\""},
      {WSTR("ns:\x2028"), "\"ns:\\u2028\""},
      {WSTR("ns:\"q\""), "ns:\"q\""},
      {CString(WSTR("ns:\x1B")) + QoCStringFromUtf8(std::string(65, 'y')),
       "\"ns:\\u001b" + std::string(60, 'y') + "\xE2\x80\xA6\"(69 characters)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ptpc::ShownName(c.name), c.shown);
  }
}

// XML does not let ESC into a document, but a record is a host's to fill:
// the tree writes it escaped wherever a name or a text stands.
TEST(PtpcTerminalText, KeepsEscOutOfTheTreeOfARecordMadeInMemory) {
  PrintTicketData ticket;
  SchemaOption option;
  option.name = WSTR("ns:\x1B[31mred");
  SchemaProperty property;
  property.name = WSTR("ns:P");
  property.value.type = SchemaValueType::String;
  property.value.text = WSTR("\x1B]0;title\x07");
  option.properties.push_back(property);
  ticket.features.push_back({WSTR("ns:F\x1B"), {}, {option}});
  ptpc::Draft out;
  ptpc::WriteText(out, ticket);
  EXPECT_EQ(out.Text().find('\x1B'), std::string::npos) << out.Text();
  EXPECT_NE(out.Text().find("    \"ns:F\\u001b\"\n"
                            "      option \"ns:\\u001b[31mred\"\n"
                            "        property ns:P = \"\\u001b]0;title\\u0007\" (string)\n"),
            std::string::npos)
      << out.Text();
}

}  // namespace
