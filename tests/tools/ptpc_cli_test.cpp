#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "qo_test_tool.h"

namespace {

using qo_test::Example;
using qo_test::Ptpc;
using qo_test::ReadFile;
using qo_test::TestData;
using qo_test::ToolRun;

std::string Quote(const std::string& path) { return "'" + path + "'"; }

bool OneLine(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

// The text form was reviewed line by line against the example document.
TEST(PtpcText, PrintsTheExampleTicketAsATree) {
  ToolRun run = Ptpc("ticket --format text " + Quote(Example("print-ticket.xml")));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, ReadFile(TestData("golden/print-ticket.txt")));
}

TEST(PtpcText, PrintsTheExampleCapabilitiesWithTheMediaSizeTable) {
  ToolRun run = Ptpc("caps --format text " + Quote(Example("print-capabilities.xml")));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, ReadFile(TestData("golden/print-capabilities.txt")));
}

TEST(PtpcText, NamesEachDocumentWhenThereAreSeveral) {
  std::string ticket = Example("print-ticket.xml");
  ToolRun run = Ptpc("ticket --format text " + Quote(ticket) + " -", ticket);
  ASSERT_EQ(run.status, 0) << run.err;
  std::string golden = ReadFile(TestData("golden/print-ticket.txt"));
  EXPECT_EQ(run.out, "== " + ticket + "\n" + golden + "== <stdin>\n" + golden);
}

// The JSON records of the examples agree with their text forms above.
TEST(PtpcJson, PrintsTheRecordsOfTheExamples) {
  for (const char* name : {"print-ticket", "print-capabilities"}) {
    SCOPED_TRACE(name);
    std::string command = std::string(name) == "print-ticket" ? "ticket " : "caps ";
    ToolRun run = Ptpc(command + Quote(Example(std::string(name) + ".xml")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out),
              nlohmann::json::parse(ReadFile(TestData("golden/" + std::string(name) + ".json"))));
  }
}

TEST(PtpcJson, PrintsOneRecordPerLineForSeveralFiles) {
  std::string ticket = Example("print-ticket.xml");
  std::string broken = TestData("not-well-formed.xml");
  ToolRun run = Ptpc("ticket " + Quote(ticket) + " " + Quote(broken) + " " + Quote(ticket));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(OneLine(run.err)) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::vector<nlohmann::json> records;
  while (std::getline(lines, line)) records.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]["copies"], 2);
  EXPECT_EQ(records[1]["copies"], 1);
  EXPECT_EQ(records[2], records[0]);
}

struct ErrorCase {
  const char* label;
  std::string arguments;
  int status;
  std::string errStart;  // what standard error begins with
};

TEST(PtpcErrors, ReportEachProblemOnOneLineWithItsStatus) {
  std::string broken = TestData("not-well-formed.xml");
  const ErrorCase cases[] = {
      {"missing file", "ticket /no/such.xml", 2, "ptpc: cannot read /no/such.xml: "},
      {"a directory", "caps /", 2, "ptpc: cannot read /: "},
      {"not well-formed", "caps " + Quote(broken), 1, broken + ":3:19: "},
      {"no command", "", 2, "ptpc: "},
      {"unknown command", "print x.xml", 2, "ptpc: "},
      {"no file", "ticket", 2, "ptpc: "},
      {"unknown format", "ticket --format xml x.xml", 2, "ptpc: "},
      {"unknown option", "caps --everything x.xml", 2, "ptpc: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ToolRun run = Ptpc(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(OneLine(run.err)) << run.err;
    EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
  }
}

TEST(PtpcCheck, SaysWhetherEachDocumentLoads) {
  std::string ticket = Example("print-ticket.xml");
  std::string broken = TestData("not-well-formed.xml");
  ToolRun good = Ptpc("check " + Quote(ticket));
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.out, ticket + ": loads\n");
  ToolRun bad = Ptpc("check " + Quote(ticket) + " " + Quote(broken));
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, ticket + ": loads\n" + broken +
                         ":3:19: Opening and ending tag mismatch: Feature line 2 and PrintTicket\n");
  ToolRun doctype = Ptpc("check -", TestData("doctype.xml"));
  EXPECT_EQ(doctype.status, 1);
  EXPECT_EQ(doctype.out.rfind("<stdin>:", 0), 0u) << doctype.out;
  EXPECT_NE(doctype.out.find("DTD is prohibited."), std::string::npos) << doctype.out;
}

TEST(PtpcHelp, DescribesTheToolAndEachCommand) {
  ToolRun help = Ptpc("--help");
  EXPECT_EQ(help.status, 0);
  std::string capsHelp;
  for (const char* command : {"ticket", "caps", "check"}) {
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
    ToolRun commandHelp = Ptpc(std::string(command) + " --help");
    EXPECT_EQ(commandHelp.status, 0);
    EXPECT_NE(commandHelp.out.find("FILE"), std::string::npos) << commandHelp.out;
    if (std::string_view(command) == "caps") capsHelp = commandHelp.out;
  }
  EXPECT_NE(capsHelp.find("--custom-printer-only"), std::string::npos);
  ToolRun version = Ptpc("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("ptpc ", 0), 0u);
}

}  // namespace
