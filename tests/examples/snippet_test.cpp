/*
 * Runs the example ticket through PrintTicketSummary, comparing its status and captured output
 * with fixed text, and checks that the README quotes the snippet's source unchanged.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "qo_test_tool.h"

int PrintTicketSummary(const std::string& xml);

namespace {

TEST(ReadmeSnippet, ReadsTheExampleTicket) {
  std::string xml = qo_test::ReadFile(qo_test::Example("print-ticket.xml"));
  testing::internal::CaptureStdout();
  int status = PrintTicketSummary(xml);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out.substr(0, out.find('\n')), "copies 2, duplex 2, orientation 1, 11 features");
  EXPECT_NE(out.find("  psk:PageMediaSize: psk:ISOA4\n"), std::string::npos) << out;
}

// The README shows the snippet that this program compiles; the two must not
// drift apart.
TEST(ReadmeSnippet, IsTheOneTheReadmeShows) {
  std::string readme = qo_test::ReadFile(std::string(QO_EXAMPLES_DIR) + "/../README.md");
  std::string snippet = qo_test::ReadFile(qo_test::Example("snippet/read_ticket.cpp"));
  // Compared byte for byte. The closing fence follows the snippet directly, so the source file
  // must end with a newline.
  EXPECT_NE(readme.find("```cpp\n" + snippet + "```\n"), std::string::npos);
}

}  // namespace
