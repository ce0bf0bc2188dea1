/*
 * Runs ptpc's features command on capabilities documents and checks the tables and JSON lines it
 * prints. The first test holds the whole text against a golden file, the second builds a document
 * of awkward cells to pin down column widths, and the third compares JSON records. The last mixes
 * good and bad documents and looks at exit status, standard output and standard error together,
 * since one failing document must not silence the rest.
 */
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "ptpc_documents.h"

namespace {

using namespace qo_test;

// Reviewed line by line against the example document.
TEST(PtpcFeatures, PrintsTheExamplePrintersTables) {
  ToolRun run = Ptpc("features '" + Example("print-capabilities.xml") + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  // Checked apart from the status, as ptpc can exit with 0 and still put a warning on standard
  // error.
  EXPECT_EQ(run.err, "");
  // The comparison is byte for byte, so a changed gap or heading needs the golden file changed
  // with it.
  EXPECT_EQ(run.out, ReadFile(TestData("golden/features-print-capabilities.txt")));
}

// Columns are counted as the terminal shows them: a wide character takes
// two, a combining mark none; a cell with a tab, which would move the
// cursor, is quoted with the tab escaped. Long values are cut, millimetres
// are exact.
TEST(PtpcFeatures, LaysOutColumnsByTheirWidthOnATerminal) {
  auto named = [](const std::string& text) {
    return Property("psk:DisplayName", Value("xsd:string", text));
  };
  // The heading "display name" is 12 columns wide and a gap of two follows, so the constraint
  // starts 14 columns after the cell does. The three wide characters of ns:a take 6 columns in 9
  // bytes and get 8 spaces; the accented e of ns:b takes 1 column in 3 bytes and gets 13. Padding
  // by bytes or by code points would fail both rows.
  std::string caps = Capabilities(
      "",
      Feature("ns:F",
              Option("ns:a", named("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), "psk:AdminSettings") +
                  Option("ns:b", named("e\xCC\x81"), "psk:DeviceSettings") +
                  Option("ns:c", named("tab\there"))) +
          Def("ns:Pin", Property("psf:DataType", Value("xsd:QName", "xsd:string")) +
                            Property("psf:MinLength", Integer(4)) +
                            Property("psf:DefaultValue", Value("xsd:string", ""))) +
          Def("ns:Note",
              Property("psf:MinValue", Value("xsd:decimal", "0.5")) +
                  Property("psf:DefaultValue", Value("xsd:string", std::string(41, 'x')))) +
          Feature("psk:PageMediaSize",
                  Option("ns:Odd", named("odd") + Scored("psk:MediaSizeWidth", Integer(100001)) +
                                       Scored("psk:MediaSizeHeight", Integer(-5000)))));
  ToolRun run = Ptpc("features " + caps);
  ASSERT_EQ(run.status, 0) << run.err;
  // The empty default of ns:Pin shows as a pair of quotes, which tells it from a cell with no
  // value, such as the type ns:Note lacks. A lower bound alone leaves the range open at its end.
  // The default of 41 characters keeps 40 and gains an ellipsis.
  EXPECT_EQ(run.out,
            "features (2)\n"
            "  feature / option   display name  constraint\n"
            "  ns:F\n"
            "    ns:a             \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E        psk:AdminSettings\n"
            "    ns:b             e\xCC\x81             psk:DeviceSettings\n"
            "    ns:c             \"tab\\there\"\n"
            "  psk:PageMediaSize\n"
            "    ns:Odd           odd\n"
            "parameters (2)\n"
            "  name     display name  type        range       multiple  unit  default\n"
            "  ns:Pin                 xsd:string  length 4..                  \"\"\n"
            "  ns:Note                            0.5..                       " +
                std::string(40, 'x') +
                "\xE2\x80\xA6\n"
                "media sizes (1)\n"
                "  name    display name  width \xC2\xB5m  height \xC2\xB5m  width mm  height mm\n"
                "  ns:Odd  odd             100001      -5000   100.001         -5\n");
}

// What a document leaves out stays in its record as null, or as an empty array for mediaSizes, so
// the keys do not depend on the document.
TEST(PtpcFeatures, PrintsTheSameAsJsonLines) {
  std::string caps = Capabilities(
      "", Feature("ns:F", Property("psk:DisplayName", Value("xsd:string", "Feature")) +
                              Option("ns:a", "", "psk:AdminSettings")) +
              Def("ns:Count", Property("psf:DataType", Value("xsd:QName", "xsd:integer")) +
                                  Property("psf:MaxValue", Integer(9))));
  ToolRun run =
      Ptpc("features --format json " + caps + " '" + Example("print-capabilities.xml") + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::vector<nlohmann::json> records;
  // Each line must be a whole record: parse throws on a fragment, which fails the test.
  for (std::string line; std::getline(lines, line);) records.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(records.size(), 2u) << run.out;
  // The file key matches only while Capabilities with an empty suffix writes to TestFile(".xml").
  EXPECT_EQ(records[0], nlohmann::json::parse(R"({"file":")" + TestFile(".xml") + R"(",
      "loaded":true,"kind":"PrintCapabilities","root":"psf:PrintCapabilities","warnings":[],
      "features":[{"name":"ns:F","displayName":"Feature",
                   "options":[{"name":"ns:a","displayName":null,"constraint":"psk:AdminSettings"}]}],
      "parameters":[{"name":"ns:Count","displayName":null,"dataType":"xsd:integer","minValue":null,
                     "maxValue":9,"multiple":null,"minLength":null,"maxLength":null,"unit":null,
                     "default":null}],
      "mediaSizes":[]})"));
  // The non-const operator[] adds null for a missing key or index, so a shorter list fails the
  // comparison instead of crashing.
  EXPECT_EQ(records[1]["mediaSizes"][1], nlohmann::json::parse(R"({"name":"psk:NorthAmericaLetter",
      "displayName":"Letter","width":215900,"height":279400,"widthMm":215.9,"heightMm":279.4})"));
  EXPECT_EQ(records[1]["parameters"][0]["unit"], "copies");
}

// A record of defaults, or of a ticket, is not what a printer offers: each
// is trouble, said on standard error, and the others are still shown; in
// JSON each keeps a line of its own that tells its fate.
TEST(PtpcFeatures, GoesOnPastTroubleWithADocument) {
  std::string broken = TestData("not-well-formed.xml");
  std::string ticket = Example("print-ticket.xml");
  std::string caps = Example("print-capabilities.xml");
  ToolRun text = Ptpc("features '" + broken + "' '" + ticket + "' '" + caps + "'");
  EXPECT_EQ(text.status, 2);
  EXPECT_EQ(text.err.rfind(broken + ":3:19: ", 0), 0u) << text.err;
  // The leading line break proves that the ticket's message starts a line of its own.
  EXPECT_NE(text.err.find("\n" + ticket +
                          ": the root element is 'psf:PrintTicket', not a PrintCapabilities "
                          "document\n"),
            std::string::npos)
      << text.err;
  // Output that begins with the third document's heading shows that the first two printed nothing
  // there.
  EXPECT_EQ(text.out.rfind("== " + caps + "\nfeatures (12)\n", 0), 0u) << text.out;
  // The dash stands for standard input, which Ptpc feeds from the file in its second argument.
  ToolRun json = Ptpc("features --format json '" + broken + "' '" + ticket + "' -", caps);
  EXPECT_EQ(json.status, 2);
  std::vector<nlohmann::json> lines = ParseJsonLines(json.out);
  ASSERT_EQ(lines.size(), 3u) << json.out;
  EXPECT_EQ(lines[0]["file"], broken);
  EXPECT_EQ(lines[0]["loaded"], false);
  // The JSON reason must be the very text the first run printed after the position.
  EXPECT_EQ(text.err.rfind(broken + ":3:19: " + lines[0]["reason"].get<std::string>() + "\n", 0),
            0u);
  // The ticket did load, so its record has a kind, but an error takes the place of the tables.
  EXPECT_EQ(lines[1]["kind"], "PrintTicket");
  EXPECT_EQ(lines[1]["error"], "the root element is 'psf:PrintTicket', not a PrintCapabilities document");
  EXPECT_FALSE(lines[1].contains("features"));
  EXPECT_EQ(lines[2]["file"], "<stdin>");
  EXPECT_EQ(lines[2]["kind"], "PrintCapabilities");
}

}  // namespace
