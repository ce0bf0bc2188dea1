#include <string>

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "qo_test_tool.h"

namespace {

using qo_test::Corpus;
using qo_test::Ptpc;
using qo_test::ReadFile;
using qo_test::ToolRun;

class TicketGolden : public ::testing::TestWithParam<const char*> {};

// Each golden record was checked by hand against the document it comes from.
TEST_P(TicketGolden, PrintsTheRecordOfACorpusTicket) {
  std::string name = GetParam();
  ToolRun run = Ptpc("ticket '" + Corpus(name + ".xml") + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  nlohmann::json expected =
      nlohmann::json::parse(ReadFile(std::string(QO_TEST_DATA_DIR) + "/golden/" + name + ".json"));
  EXPECT_EQ(nlohmann::json::parse(run.out), expected) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Corpus, TicketGolden,
                         ::testing::Values("ticket-wdksamples-oxps-m12-5-collate-duplex",
                                           "ticket-winprintrs-custom-media-size",
                                           "ticket-wdksamples-mb06-document-duplex-scored",
                                           "ticket-wdkdocs-3dprinter",
                                           "ticket-wdksamples-mb09-mxdw-job"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(PtpcTicket, ReadsStandardInput) {
  std::string path = Corpus("ticket-wdksamples-mb06-job-copies.xml");
  ToolRun fromFile = Ptpc("ticket '" + path + "'");
  ToolRun fromInput = Ptpc("ticket -", path);
  ASSERT_EQ(fromInput.status, 0) << fromInput.err;
  EXPECT_EQ(nlohmann::json::parse(fromInput.out), nlohmann::json::parse(fromFile.out));
  EXPECT_EQ(nlohmann::json::parse(fromInput.out)["parameterInits"].size(), 1u);
}

TEST(PtpcTicket, NamesAFileItCannotRead) {
  ToolRun run = Ptpc("ticket /no/such/file.xml");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("/no/such/file.xml"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
}

TEST(PtpcTicket, SaysWhyADocumentDoesNotLoadAndPrintsItsDefaults) {
  std::string path = std::string(QO_TEST_DATA_DIR) + "/not-well-formed.xml";
  ToolRun run = Ptpc("ticket '" + path + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, path + ":3:19: Opening and ending tag mismatch: Feature line 2 and PrintTicket\n");
  nlohmann::json record = nlohmann::json::parse(run.out);
  EXPECT_EQ(record["copies"], 1);
  EXPECT_EQ(record["features"], nlohmann::json::array());
}

}  // namespace
