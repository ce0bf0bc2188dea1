// Golden records: ptpc reads a document and must print the record kept in
// tests/data/golden/, compared as parsed JSON. The tool's tests run it over
// the project's own documents, the corpus program over the outside corpus.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "qo_test_tool.h"

namespace qo_test {

struct GoldenCase {
  std::string document;  // the document's path
  std::string golden;    // its record's file under golden/, without ".json"
  std::string command;   // what ptpc is asked, before the path
};

inline void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.golden; }

// Every ticket read as a ticket, every capabilities document with and
// without --custom-printer-only (its golden then ends in "-custom"); `path`
// turns a document's name into its path.
template <class Path>
std::vector<GoldenCase> GoldenCases(const std::vector<std::string>& tickets,
                                    const std::vector<std::string>& capabilities, Path path) {
  std::vector<GoldenCase> cases;
  for (const std::string& name : tickets) cases.push_back({path(name + ".xml"), name, "ticket"});
  for (const std::string& name : capabilities) {
    cases.push_back({path(name + ".xml"), name, "caps"});
    cases.push_back({path(name + ".xml"), name + "-custom", "caps --custom-printer-only"});
  }
  return cases;
}

// Test names take neither '-' nor '.'.
struct ByGoldenName {
  std::string operator()(const testing::TestParamInfo<GoldenCase>& info) const {
    std::string name = info.param.golden;
    for (char& c : name) {
      if (c == '-') c = '_';
    }
    return name;
  }
};

inline void ExpectGoldenRecord(const GoldenCase& c) {
  ToolRun run = Ptpc(c.command + " '" + c.document + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::string golden = ReadFile(TestData("golden/" + c.golden + ".json"));
  ASSERT_FALSE(golden.empty()) << "no golden record " << c.golden;
  EXPECT_EQ(nlohmann::json::parse(run.out), nlohmann::json::parse(golden)) << run.out;
}

}  // namespace qo_test
