#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "qo_test_tool.h"

namespace {

using qo_test::Ptpc;
using qo_test::ReadFile;
using qo_test::TestData;
using qo_test::ToolRun;

struct GoldenCase {
  const char* document;  // a corpus document, or one of the test data
  bool fromCorpus;
  bool customPrinterOnly;
};

std::string GoldenName(const GoldenCase& c) {
  return std::string(c.document) + (c.customPrinterOnly ? "-custom" : "");
}

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << GoldenName(c); }

class CapsGolden : public ::testing::TestWithParam<GoldenCase> {};

// Each golden record was checked by hand against the document it comes from.
TEST_P(CapsGolden, PrintsTheRecordOfADocument) {
  const GoldenCase& c = GetParam();
  std::string path = c.fromCorpus ? qo_test::Corpus(std::string(c.document) + ".xml")
                                  : TestData(std::string(c.document) + ".xml");
  ToolRun run = Ptpc(std::string("caps ") + (c.customPrinterOnly ? "--custom-printer-only " : "") +
                     "'" + path + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  nlohmann::json expected =
      nlohmann::json::parse(ReadFile(TestData("golden/" + GoldenName(c) + ".json")));
  EXPECT_EQ(nlohmann::json::parse(run.out), expected) << run.out;
}

std::vector<GoldenCase> GoldenCases() {
  std::vector<GoldenCase> cases;
  for (bool custom : {false, true}) {
    for (const char* document : {"caps-kip-media-size", "caps-wdkdocs-pin-printing",
                                 "caps-win32docs-example", "caps-winprintrs-generic-text-only"}) {
      cases.push_back({document, true, custom});
    }
    cases.push_back({"caps-custom-printer", false, custom});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Documents, CapsGolden, ::testing::ValuesIn(GoldenCases()),
                         [](const auto& info) {
                           std::string name = GoldenName(info.param);
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(PtpcCaps, ReadsStandardInput) {
  std::string path = TestData("caps-custom-printer.xml");
  for (const char* flag : {"", "--custom-printer-only "}) {
    SCOPED_TRACE(flag);
    ToolRun fromFile = Ptpc(std::string("caps ") + flag + "'" + path + "'");
    ToolRun fromInput = Ptpc(std::string("caps ") + flag + "-", path);
    ASSERT_EQ(fromInput.status, 0) << fromInput.err;
    EXPECT_EQ(fromInput.err, "");
    EXPECT_EQ(nlohmann::json::parse(fromInput.out), nlohmann::json::parse(fromFile.out));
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
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
}

}  // namespace
