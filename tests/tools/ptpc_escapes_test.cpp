// What a document may hold that a terminal acts on (a tab, C1's CSI,
// DEL, U+2028) reaches the text views escaped, never raw.
#include <string>

#include <gtest/gtest.h>

#include "ptpc_documents.h"

namespace {

using namespace qo_test;

constexpr const char* kCsi = "\xC2\x9B";  // U+009B, ESC [ in eight bits

void ExpectNoRawControl(const std::string& out) {
  EXPECT_EQ(out.find('\t'), std::string::npos) << out;
  EXPECT_EQ(out.find('\x7F'), std::string::npos) << out;
  EXPECT_EQ(out.find(kCsi), std::string::npos) << out;
  EXPECT_EQ(out.find("\xE2\x80\xA8"), std::string::npos) << out;
}

void ExpectHasLines(const std::string& out, const std::string& lines) {
  EXPECT_NE(out.find(lines), std::string::npos) << out;
}

std::string MediaCapabilities() {
  auto named = [](const std::string& text) {
    return Property("psk:DisplayName", Value("xsd:string", text));
  };
  return Capabilities(
      "", Feature("psk:PageMediaSize",
                  Option("ns:M", named(std::string("A&#9;4") + kCsi + "2J") +
                                     Scored("psk:MediaSizeWidth", Integer(210000)) +
                                     Scored("psk:MediaSizeHeight", Integer(297000))) +
                      Option(std::string("ns:a") + kCsi + "b", named("a\x7F" "b"))));
}

// The tree's media table and the features' table: the same quoted cell, the
// columns measured on what is shown.
TEST(PtpcEscapes, QuoteAMediaDisplayNameWithControlsInEveryTable) {
  std::string caps = MediaCapabilities();
  ToolRun tree = Ptpc("caps --format text " + caps);
  ASSERT_EQ(tree.status, 0) << tree.err;
  ExpectNoRawControl(tree.out);
  ExpectHasLines(tree.out,
                 "      option \"ns:a\\u009bb\"\n"
                 "        property psk:DisplayName = \"a\\u007fb\" (string)\n"
                 "  properties (0)\n"
                 "  mediaSizes (2)\n"
                 "    name           displayName     width   height\n"
                 "    ns:M           \"A\\t4\\u009b2J\"  210000  297000\n"
                 "    \"ns:a\\u009bb\"  \"a\\u007fb\"           0       0\n");

  ToolRun features = Ptpc("features " + caps);
  ASSERT_EQ(features.status, 0) << features.err;
  ExpectNoRawControl(features.out);
  ExpectHasLines(features.out,
                 "  psk:PageMediaSize\n"
                 "    ns:M             \"A\\t4\\u009b2J\"\n"
                 "    \"ns:a\\u009bb\"    \"a\\u007fb\"\n");
  ExpectHasLines(features.out,
                 "  name           display name    width \xC2\xB5m  height \xC2\xB5m  width mm  height mm\n"
                 "  ns:M           \"A\\t4\\u009b2J\"    210000     297000       210        297\n"
                 "  \"ns:a\\u009bb\"  \"a\\u007fb\"             0          0         0          0\n");
}

// In the tree of a ticket an option's name and a property's text are shown
// escaped: the name quoted, as in every other view.
TEST(PtpcEscapes, EscapeNamesAndTextsInTheTreeOfATicket) {
  std::string ticket = Ticket(
      "", Feature("ns:F", Option(std::string("ns:Red") + kCsi + "31m")) +
              Property("ns:P", Value("xsd:string", "line&#x2028;separator&#x2029;")));
  ToolRun run = Ptpc("ticket --format text " + ticket);
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectNoRawControl(run.out);
  ExpectHasLines(run.out,
                 "  features (1)\n"
                 "    ns:F\n"
                 "      option \"ns:Red\\u009b31m\"\n"
                 "  properties (1)\n"
                 "    ns:P = \"line\\u2028separator\\u2029\" (string)\n");
}

}  // namespace
