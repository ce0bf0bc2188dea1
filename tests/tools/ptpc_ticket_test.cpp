#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs ptpc with `arguments` (already quoted for the shell), standard input
// from `input` when given.
ToolRun Ptpc(const std::string& arguments, const std::string& input = "/dev/null") {
  // Tests run in parallel processes, so each needs its own file.
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string errPath = testing::TempDir() + "ptpc-" + test->test_suite_name() + "-" +
                        test->name() + ".stderr";
  for (char& c : errPath) {
    if (c == '/' && &c > &errPath[testing::TempDir().size()]) c = '_';
  }
  std::string command =
      std::string(QO_PTPC_PATH) + " " + arguments + " <" + input + " 2>" + errPath;
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ReadFile(errPath)};
}

std::string Corpus(const std::string& name) { return std::string(QO_SHARED_CORPUS_DIR) + "/" + name; }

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
