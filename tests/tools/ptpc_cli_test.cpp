/*
 * Runs the ptpc tool with one string of arguments per call and checks the exit status, standard
 * output and standard error that come back in a ToolRun. An optional second argument to Ptpc is
 * the path of a file whose content becomes the tool's standard input, which "-" in the arguments
 * then names. Expected output comes from golden files for the bundled examples and from literals
 * or tables for the rest. JSON is compared as parsed values, text as exact strings or by its start
 * where the words after it are not the tool's own. The tests pass nothing to each other, so they
 * can run in any order.
 */
#include <algorithm>
#include <fstream>
#include <sstream>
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

// Single quotes keep spaces and other special characters of a path away from the shell; the path
// itself must hold no single quote, which would end the quoting early.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// The first newline must also be the last character, so "a\nb\n" and an unended "a" both fail. The
// empty text is ruled out first: there size() - 1 wraps round to npos, which is also what find
// returns, and no output at all would count as a line.
bool OneLine(const std::string& text) {
  return !text.empty() && text.find('\n') == text.size() - 1;
}

// The text form was reviewed line by line against the example document.
TEST(PtpcText, PrintsTheExampleTicketAsATree) {
  ToolRun run = Ptpc("ticket --format text " + Quote(Example("print-ticket.xml")));
  // Fatal, so that a failed run shows the tool's error text and not a long mismatch with the
  // golden file.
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
  // The same document goes in by path and through standard input, so one golden text serves for
  // both halves. That text is the whole output for a single document in the test above, which
  // means the "== " line appears only when there are several.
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
    // Both sides are parsed, so the order of keys and the spacing of the golden file do not
    // matter, only the values.
    EXPECT_EQ(nlohmann::json::parse(run.out),
              nlohmann::json::parse(ReadFile(TestData("golden/" + std::string(name) + ".json"))));
  }
}

TEST(PtpcJson, PrintsOneRecordPerLineForSeveralFiles) {
  std::string ticket = Example("print-ticket.xml");
  std::string broken = TestData("not-well-formed.xml");
  // The broken file stands in the middle on purpose: the run has to go on after it, and the third
  // record shows that nothing of the failure leaks into the next document.
  ToolRun run = Ptpc("ticket " + Quote(ticket) + " " + Quote(broken) + " " + Quote(ticket));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(OneLine(run.err)) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::vector<nlohmann::json> records;
  while (std::getline(lines, line)) records.push_back(nlohmann::json::parse(line));
  // Fatal, because the lines below index into the records.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]["copies"], 2);
  // A file that does not load still gets a record, here with a copies value of 1, so the n-th line
  // belongs to the n-th file. Only the status and standard error tell that it failed.
  EXPECT_EQ(records[1]["copies"], 1);
  EXPECT_EQ(records[2], records[0]);
}

struct ErrorCase {
  const char* label;
  std::string arguments;
  // 1 when a document was read but does not load, 2 when the command line is wrong or a file
  // cannot be read.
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
      {"no file", "ticket", 2, "ptpc: "},
      {"unknown format", "ticket --format xml x.xml", 2, "ptpc: "},
      {"unknown option", "caps --everything x.xml", 2, "ptpc: "},
      {"an option of another command", "ticket --quiet x.xml", 2, "ptpc: "},
      // A second "-" would read an empty stream and look like an empty document.
      {"standard input twice", "ticket - x.xml -", 2, "ptpc: standard input (-) "},
      {"standard input twice to check", "check -q - -", 2, "ptpc: standard input (-) "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ToolRun run = Ptpc(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(OneLine(run.err)) << run.err;
    // rfind with position 0 can match only at the very start, which makes this a prefix test; the
    // wording after the prefix is left open.
    EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
  }
}

TEST(PtpcCheck, SaysWhetherEachDocumentLoads) {
  std::string ticket = Example("print-ticket.xml");
  std::string broken = TestData("not-well-formed.xml");
  ToolRun good = Ptpc("check " + Quote(ticket));
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.out, ticket + ": loads (PrintTicket)\n");
  // The verdict on a broken document is a result of check, so it is expected on standard output,
  // as path, line and column.
  ToolRun bad = Ptpc("check " + Quote(ticket) + " " + Quote(broken));
  EXPECT_EQ(bad.status, 1);
  // The reasons are the parser's; the tool owns the place before them.
  EXPECT_EQ(bad.out.rfind(ticket + ": loads (PrintTicket)\n" + broken + ":3:19: ", 0), 0u)
      << bad.out;
  // Two documents, two lines: a reason that carried a line break of its own would raise the count.
  EXPECT_EQ(std::count(bad.out.begin(), bad.out.end(), '\n'), 2) << bad.out;
  // Standard input has no path, so the place of the fault begins with <stdin>.
  ToolRun doctype = Ptpc("check -", TestData("doctype.xml"));
  EXPECT_EQ(doctype.status, 1);
  EXPECT_EQ(doctype.out.rfind("<stdin>:", 0), 0u) << doctype.out;
}

TEST(PtpcErrors, NameAnUnknownCommandAndListTheCommands) {
  ToolRun run = Ptpc("frob x.xml");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("ptpc: unknown command 'frob'\n", 0), 0u) << run.err;
  // The newline and the two spaces tie each name to the start of an entry in the list; the bare
  // word elsewhere in the message would not do.
  for (const char* command : {"\n  ticket ", "\n  caps ", "\n  check "}) {
    EXPECT_NE(run.err.find(command), std::string::npos) << command;
  }
}

// Every fault of the command line is one line in the tool's words, never
// CLI11's, with the help that covers it; nothing is read.
TEST(PtpcErrors, SayEachUsageFaultInTheToolsWords) {
  const std::string kNotASize =
      " is not a size: use a whole number of bytes, optionally with k, M or G";
  // The err column leaves out the final newline, which the loop adds before comparing the whole
  // text. The last two rows mark the upper limit: 4194304k is 4194304 * 1024 = 4294967296, one
  // byte over the largest size, and the twenty nines do not fit in 64 bits even before the G, yet
  // must be called too large and not wrap to a small number. In the row with -1 the word after
  // --max-size is taken as its value, not as an option.
  const struct {
    std::string arguments;
    std::string err;
  } cases[] = {
      {"", "ptpc: no command given (see ptpc --help)"},
      {"ticket", "ptpc: no FILE given (see ptpc ticket --help)"},
      {"diff ticket a.xml", "ptpc: no B given (see ptpc diff --help)"},
      {"caps x.xml --everything", "ptpc: unknown option '--everything' (see ptpc caps --help)"},
      {"ticket --quiet x.xml", "ptpc: unknown option '--quiet' (see ptpc ticket --help)"},
      {"validate a.xml b.xml c.xml d.xml",
       "ptpc: unexpected argument 'c.xml' (see ptpc validate --help)"},
      {"ticket --format xml x.xml",
       "ptpc: --format: 'xml' is not a format: use json or text (see ptpc ticket --help)"},
      {"diff yaml a.xml b.xml",
       "ptpc: KIND: 'yaml' is not a kind of document: use ticket or caps (see ptpc diff --help)"},
      {"check x.xml --max-size", "ptpc: --max-size needs a value (see ptpc check --help)"},
      {"caps --custom-printer-only=maybe x.xml",
       "ptpc: --custom-printer-only takes no value (see ptpc caps --help)"},
      {"ticket --max-size 1.5k x.xml",
       "ptpc: --max-size: '1.5k'" + kNotASize + " (see ptpc ticket --help)"},
      {"ticket --max-size -1 x.xml",
       "ptpc: --max-size: '-1'" + kNotASize + " (see ptpc ticket --help)"},
      {"features --max-size 1kb x.xml",
       "ptpc: --max-size: '1kb'" + kNotASize + " (see ptpc features --help)"},
      {"ticket --max-size '' x.xml",
       "ptpc: --max-size: ''" + kNotASize + " (see ptpc ticket --help)"},
      {"check --max-size 4194304k x.xml",
       "ptpc: --max-size: '4194304k' is more than the largest size, 4294967295 bytes (see ptpc "
       "check --help)"},
      {"check --max-size 99999999999999999999G x.xml",
       "ptpc: --max-size: '99999999999999999999G' is more than the largest size, 4294967295 bytes "
       "(see ptpc check --help)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    ToolRun run = Ptpc(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err + "\n");
  }
}

TEST(PtpcCheck, QuietPrintsOnlyTheDocumentsThatDoNotLoad) {
  std::string ticket = Example("print-ticket.xml");
  std::string broken = TestData("not-well-formed.xml");
  for (const char* flag : {"-q", "--quiet"}) {
    SCOPED_TRACE(flag);
    // The document that loads comes first, so the prefix test below also proves that it printed
    // nothing.
    ToolRun bad = Ptpc(std::string("check ") + flag + " " + Quote(ticket) + " " + Quote(broken));
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out.rfind(broken + ":3:19: ", 0), 0u) << bad.out;
    EXPECT_EQ(bad.out.find('\n'), bad.out.size() - 1) << bad.out;
    ToolRun good = Ptpc(std::string("check ") + flag + " -", ticket);
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.out, "");
  }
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
    // The string_view makes this a comparison of text; comparing the two pointers would depend on
    // where the literals are stored.
    if (std::string_view(command) == "caps") capsHelp = commandHelp.out;
  }
  EXPECT_NE(capsHelp.find("--custom-printer-only"), std::string::npos);
  ToolRun version = Ptpc("--version");
  EXPECT_EQ(version.status, 0);
  // Only the name is fixed, so a new version number does not break the test.
  EXPECT_EQ(version.out.rfind("ptpc ", 0), 0u);
}

// A text past 60 characters is cut after the 60th and its length told in
// characters: a character outside the BMP (two UTF-16 units, four UTF-8
// bytes) is never split, and counts once.
TEST(PtpcText, CutsLongTextsOnCharactersAndCountsThem) {
  const std::string kFace = "\xF0\x9F\x98\x80";  // U+1F600
  auto repeat = [](const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  struct Case {
    const char* label;
    std::string value;
    std::string shown;
  };
  // The first row is 60 characters but 120 UTF-16 units, and must not be cut. In the last, 59
  // letters put the first face at units 60 and 61, so a cut after 60 units would halve it; counted
  // in characters it is the 60th and stays whole, while the second face is dropped.
  const Case cases[] = {
      {"sixty faces fit", repeat(kFace, 60), "\"" + repeat(kFace, 60) + "\" (string)"},
      {"the 61st face is cut", repeat(kFace, 61),
       "\"" + repeat(kFace, 60) + "\u2026\" (string, 61 characters)"},
      {"a face across the cut", repeat("a", 59) + repeat(kFace, 2),
       "\"" + repeat("a", 59) + kFace + "\u2026\" (string, 61 characters)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string path = qo_test::TestFile(".xml");
    // The unnamed stream closes at the end of the statement, so the document is complete on disk
    // before the tool opens it. Binary mode keeps the UTF-8 bytes as they are.
    std::ofstream(path, std::ios::binary)
        << "<psf:PrintTicket xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/"
           "printschemaframework' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
           "xmlns:xsd='http://www.w3.org/2001/XMLSchema' version='1'><psf:Property name='Note'>"
           "<psf:Value xsi:type='xsd:string'>"
        << c.value << "</psf:Value></psf:Property></psf:PrintTicket>";
    ToolRun run = Ptpc("ticket --format text " + Quote(path));
    ASSERT_EQ(run.status, 0) << run.err;
    // The newlines at both ends make this match a whole line, so nothing may follow the type and
    // the length.
    EXPECT_NE(run.out.find("\n    Note = " + c.shown + "\n"), std::string::npos) << run.out;
  }
}

}  // namespace
