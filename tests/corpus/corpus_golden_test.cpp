// The outside corpus of real documents, an extra check beside the project's
// own documents: this program is built only when the build is given the
// corpus folder (QO_CORPUS_DIR). Its golden records are ours, kept with the
// others under tests/data/golden/; a document missing from the folder fails
// its case rather than passing it over.
#include <string>

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "../tools/ptpc_golden.h"

namespace {

using qo_test::GoldenCase;

std::string Corpus(const std::string& name) { return std::string(QO_CORPUS_DIR) + "/" + name; }

class CorpusGolden : public ::testing::TestWithParam<GoldenCase> {};

// Each golden record was checked by hand against the document it comes from.
TEST_P(CorpusGolden, PrintsTheRecordOfACorpusDocument) { qo_test::ExpectGoldenRecord(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusGolden,
                         ::testing::ValuesIn(qo_test::GoldenCases(
                             {"ticket-wdksamples-oxps-m12-5-collate-duplex",
                              "ticket-winprintrs-custom-media-size",
                              "ticket-wdksamples-mb06-document-duplex-scored",
                              "ticket-wdkdocs-3dprinter", "ticket-wdksamples-mb09-mxdw-job"},
                             {"caps-kip-media-size", "caps-wdkdocs-pin-printing",
                              "caps-win32docs-example", "caps-winprintrs-generic-text-only"},
                             Corpus)),
                         qo_test::ByGoldenName());

// The copy count typed xs:integer is not an integer, so it reads as 0; read
// from standard input as from the file.
TEST(CorpusStandardInput, ReadsTheJobCopiesTicket) {
  std::string path = Corpus("ticket-wdksamples-mb06-job-copies.xml");
  qo_test::ToolRun fromFile = qo_test::Ptpc("ticket '" + path + "'");
  qo_test::ToolRun fromInput = qo_test::Ptpc("ticket -", path);
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  ASSERT_EQ(fromInput.status, 0) << fromInput.err;
  nlohmann::json record = nlohmann::json::parse(fromInput.out);
  EXPECT_EQ(record, nlohmann::json::parse(fromFile.out));
  EXPECT_EQ(record["parameterInits"].size(), 1u);
  EXPECT_EQ(record["copies"], 0);
}

}  // namespace
