/*
 * Checks what the caps command of ptpc prints for capabilities documents. A table of golden
 * records covers the content, one document per case. The remaining tests cover where the document
 * comes from: standard input must give the same record as the file, and a path that does not exist
 * must give an error and no record, with and without --custom-printer-only.
 */
#include <string>

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "ptpc_golden.h"

namespace {

using qo_test::GoldenCase;
using qo_test::Ptpc;
using qo_test::TestData;
using qo_test::ToolRun;

class CapsGolden : public ::testing::TestWithParam<GoldenCase> {};

// Each golden record was checked by hand against its document, whose
// opening comment says what it shows.
TEST_P(CapsGolden, PrintsTheRecordOfADocument) { qo_test::ExpectGoldenRecord(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fixtures, CapsGolden,
                         ::testing::ValuesIn(qo_test::GoldenCases(
                             {},
                             {"caps-media-sizes", "caps-passcode-parameter", "caps-office-printer",
                              "caps-text-only", "caps-custom-printer"},
                             TestData)),
                         qo_test::ByGoldenName());

TEST(PtpcCaps, ReadsStandardInput) {
  std::string path = TestData("caps-custom-printer.xml");
  for (const char* flag : {"", "--custom-printer-only "}) {
    SCOPED_TRACE(flag);
    ToolRun fromFile = Ptpc(std::string("caps ") + flag + "'" + path + "'");
    ToolRun fromInput = Ptpc(std::string("caps ") + flag + "-", path);
    ASSERT_EQ(fromInput.status, 0) << fromInput.err;
    EXPECT_EQ(fromInput.err, "");
    EXPECT_EQ(nlohmann::json::parse(fromInput.out), nlohmann::json::parse(fromFile.out));
    // Two equal records could both be empty, so the count is pinned too. *flag is the first
    // character: zero for the empty string, hence 2 properties, and nonzero for the option, hence
    // 1.
    EXPECT_EQ(nlohmann::json::parse(fromInput.out)["properties"].size(), *flag ? 1u : 2u);
  }
}

TEST(PtpcCaps, NamesAFileItCannotRead) {
  for (const char* flag : {"", "--custom-printer-only "}) {
    SCOPED_TRACE(flag);
    ToolRun run = Ptpc(std::string("caps ") + flag + "/no/such/caps.xml");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("/no/such/caps.xml"), std::string::npos) << run.err;
    // The first newline has to be the last character. Empty text would pass as well, npos being
    // equal to size() - 1 when the size is 0, but the check above fails on it.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
}

}  // namespace
