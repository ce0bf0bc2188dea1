/*
 * Runs ptpc's ticket command and checks the JSON record on standard output, the message on
 * standard error and the exit status. A parameterised suite compares records with goldens.
 * Separate tests cover standard input, a file that cannot be read, which gives status 2 and no
 * record, and a document that does not load, which gives status 1 and still a record.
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

class TicketGolden : public ::testing::TestWithParam<GoldenCase> {};

// Each golden record was checked by hand against its document, whose
// opening comment says what it shows.
TEST_P(TicketGolden, PrintsTheRecordOfATicket) { qo_test::ExpectGoldenRecord(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fixtures, TicketGolden,
                         ::testing::ValuesIn(qo_test::GoldenCases(
                             {"ticket-collate-duplex", "ticket-custom-size-parameters",
                              "ticket-xs-prefix", "ticket-3d-printer", "ticket-job-settings",
                              "ticket-copies"},
                             {}, TestData)),
                         qo_test::ByGoldenName());

TEST(PtpcTicket, ReadsStandardInput) {
  std::string path = TestData("ticket-copies.xml");
  ToolRun fromFile = Ptpc("ticket '" + path + "'");
  // The second argument names the file that the tool gets as its standard input.
  ToolRun fromInput = Ptpc("ticket -", path);
  ASSERT_EQ(fromInput.status, 0) << fromInput.err;
  EXPECT_EQ(fromInput.err, "");
  nlohmann::json record = nlohmann::json::parse(fromInput.out);
  EXPECT_EQ(record, nlohmann::json::parse(fromFile.out));
  EXPECT_EQ(record["parameterInits"].size(), 1u);
  EXPECT_EQ(record["copies"], 3);
}

TEST(PtpcTicket, NamesAFileItCannotRead) {
  ToolRun run = Ptpc("ticket /no/such/file.xml");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("/no/such/file.xml"), std::string::npos) << run.err;
  // The first line end must also be the last character. On an empty text both sides would be npos
  // and agree; the check for the path before it rules that out.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
}

TEST(PtpcTicket, SaysWhyADocumentDoesNotLoadAndPrintsItsDefaults) {
  std::string path = std::string(QO_TEST_DATA_DIR) + "/not-well-formed.xml";
  ToolRun run = Ptpc("ticket '" + path + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, path + ":3:19: the end tag 'psf:PrintTicket' does not match the start tag 'psf:Feature' "
                            "on line 2\n");
  nlohmann::json record = nlohmann::json::parse(run.out);
  EXPECT_EQ(record["copies"], 1);
  EXPECT_EQ(record["features"], nlohmann::json::array());
}

}  // namespace
