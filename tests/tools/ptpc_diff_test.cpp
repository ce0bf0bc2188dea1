/*
 * Runs ptpc diff on pairs of documents and checks its lines and its exit status: 0 for equal
 * records, 1 for differences, 2 for trouble. Most pairs are assembled from the markup helpers,
 * written to files of the running test and handed to the tool by their quoted paths; the others
 * are the bundled examples. The text form is checked against literal lines and a golden file. The
 * JSON form is then checked both against expected values and against the text form, line by line.
 */
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "ptpc_documents.h"

namespace {

using namespace qo_test;

struct DiffCase {
  const char* label;
  const char* kind;  // "ticket" or "caps"
  std::string a;     // the children of each document's root
  std::string b;
  // In order, each ended by a newline. Empty means that the two records are equal, which also
  // turns the expected status from 1 to 0.
  std::string lines;  // what diff prints
};

// Each kind of change once; the lines were checked against the records of
// the two documents.
TEST(PtpcDiff, TellsEachKindOfChange) {
  const std::string duplex = "psk:JobDuplexAllDocumentsContiguously";
  // One row below keeps these numbers and changes only the type of the height to decimal. The
  // property is then reported as integer to real, and the mediaHeight field drops to 0.
  const std::string a4 = Option("psk:ISOA4", Scored("psk:MediaSizeWidth", Integer(210000)) +
                                                 Scored("psk:MediaSizeHeight", Integer(297000)));
  // Features of one name are paired by their order and numbered from 1, hence "ns:A [2]" when only
  // the second pair differs. In the row of moved options, those kept stand as 1, 2, 4 in a and 4,
  // 1, 2 in b: 1 and 2 keep their order, so only ns:4 counts as moved, although ns:1 also went
  // from place 1 to 2.
  const DiffCase cases[] = {
      {"a code with the keywords behind it", "ticket", Feature(duplex, Option("psk:OneSided")),
       Feature(duplex, Option("psk:TwoSidedLongEdge")),
       "duplex: 0 (psk:OneSided) -> 2 (psk:TwoSidedLongEdge)\n"
       "feature " +
           duplex + ": option psk:OneSided -> psk:TwoSidedLongEdge\n"},
      {"a code that only one side set", "ticket", "",
       Feature("psk:PageOrientation", Option("psk:Portrait")),
       "orientation: 0 -> 1 (psk:Portrait)\n"
       "feature psk:PageOrientation: added (option psk:Portrait)\n"},
      {"a scored property under the chosen option", "ticket", Feature("psk:PageMediaSize", a4),
       Feature(
           "psk:PageMediaSize",
           Option("psk:ISOA4", Scored("psk:MediaSizeWidth", Integer(210000)) +
                                   Scored("psk:MediaSizeHeight", Value("xsd:decimal", "297000")))),
       "mediaHeight: 297000 -> 0\n"
       "feature psk:PageMediaSize: option psk:ISOA4: scored psk:MediaSizeHeight: "
       "297000 (integer) -> 297000.0 (real)\n"},
      {"a parameter's value, removed and added ones", "ticket",
       Init("psk:JobCopiesAllDocuments", Integer(2)) + Init("ns:Gone", Value("xsd:string", "x")),
       Init("ns:New", Value("xsd:QName", "ns:Q")) + Init("psk:JobCopiesAllDocuments", Integer(3)),
       "copies: 2 -> 3\n"
       "parameter ns:New: added (ns:Q (QName))\n"
       "parameter psk:JobCopiesAllDocuments: 2 (integer) -> 3 (integer)\n"
       "parameter ns:Gone: removed (\"x\" (string))\n"},
      {"the second of two features of a name", "ticket",
       Feature("ns:A", Option("ns:1")) + Feature("ns:A", Option("ns:2")),
       Feature("ns:A", Option("ns:1")) + Feature("ns:A", Option("ns:3")),
       "feature ns:A [2]: option ns:2 -> ns:3\n"},
      {"a nested property of a root property", "ticket",
       Property("ns:Job", Property("ns:Owner", Value("xsd:string", "ann"))),
       Property("ns:Job", Property("ns:Owner", Value("xsd:string", "bob"))),
       "property ns:Job: property ns:Owner: \"ann\" (string) -> \"bob\" (string)\n"},
      {"equal records of different markup", "ticket",
       "<!-- a comment --><psf:Feature name='ns:A'>  <psf:Option name='ns:1'/></psf:Feature>",
       Feature("ns:A", Option("ns:1")), ""},
      {"options added, removed, constrained and moved", "caps",
       Feature("ns:F", Option("ns:1") + Option("ns:2") + Option("ns:3") + Option("ns:4")),
       Feature("ns:F", Option("ns:4") + Option("ns:1") + Option("ns:2", "", "psk:AdminSettings") +
                           Option("ns:5") + Option("ns:6")),
       "feature ns:F: option ns:4: moved (position 4 -> 1)\n"
       "feature ns:F: option ns:2: constraint psk:None -> psk:AdminSettings\n"
       "feature ns:F: option ns:3: removed\n"
       "feature ns:F: option ns:5: added\n"
       "feature ns:F: option ns:6: added\n"},
      {"a parameter definition and the fixed fields", "caps",
       Def("ns:P", Property("psf:MaxValue", Integer(9))) +
           Property("csp:CustomSystemPrinter",
                    Property("csp:LibraryName", Value("xsd:string", "a.dll"))),
       Def("ns:P", Property("psf:MaxValue", Integer(99))) +
           Property("csp:CustomSystemPrinter",
                    Property("csp:LibraryName", Value("xsd:string", "b.dll"))),
       "customLibraryName: \"a.dll\" -> \"b.dll\"\n"
       "parameter ns:P: property psf:MaxValue: 9 (integer) -> 99 (integer)\n"
       "property csp:CustomSystemPrinter: property csp:LibraryName: \"a.dll\" (string) -> "
       "\"b.dll\" (string)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string root = std::string(c.kind) == "ticket" ? "PrintTicket" : "PrintCapabilities";
    // The suffixes keep the two files apart, since the path depends on the suffix. WriteDocument
    // returns its path already quoted, so it goes into the command as it is.
    ToolRun run = Ptpc(std::string("diff ") + c.kind + " " + WriteDocument("-a", root, c.a) + " " +
                       WriteDocument("-b", root, c.b));
    EXPECT_EQ(run.status, c.lines.empty() ? 0 : 1) << run.err;
    EXPECT_EQ(run.err, "");
    // The whole text is compared, so the order of the lines counts too: changed fields of the
    // record come first, then the items in b's order, with a removed one after the item that
    // preceded it in a. Thus ns:3 is told after ns:2 and before the added ns:5.
    EXPECT_EQ(run.out, c.lines);
  }
}

// The JSON form points into each record's JSON form: a removed item at its
// place in a, an added one at its place in b, both places for the rest.
TEST(PtpcDiff, PrintsTheChangesAsJsonWithPathsIntoTheRecords) {
  // The orientation feature is second in a and first in b, so its two paths must differ:
  // /features/1 on one side and /features/0 on the other.
  std::string a = Ticket("-a", Feature("ns:Gone", Option("ns:1")) +
                                   Feature("psk:PageOrientation", Option("psk:Portrait")));
  std::string b =
      Ticket("-b", Feature("psk:PageOrientation", Option("psk:Landscape")) + Feature("ns:New", ""));
  ToolRun run = Ptpc("diff --format json ticket " + a + " " + b);
  ASSERT_EQ(run.status, 1) << run.err;
  // The files and message fields are left out here; the loop below checks them and takes them off
  // before the comparison. Landscape has the value 0, the same as an orientation that was never
  // set, so the keyword is what tells the two apart.
  nlohmann::json expected = nlohmann::json::parse(R"([
    {"change":"changed","a":{"path":"/orientation","value":1,"keyword":"psk:Portrait"},
                        "b":{"path":"/orientation","value":0,"keyword":"psk:Landscape"}},
    {"change":"removed","a":{"path":"/features/0","value":{"name":"ns:Gone","properties":[],
        "options":[{"name":"ns:1","constraint":0,"scoredProperties":[],"properties":[]}]}}},
    {"change":"changed","a":{"path":"/features/1/options/0/name","value":"psk:Portrait"},
                        "b":{"path":"/features/0/options/0/name","value":"psk:Landscape"}},
    {"change":"added","b":{"path":"/features/1","value":{"name":"ns:New","properties":[],"options":[]}}}
  ])");
  // Each line names both files and says what the text line says.
  std::vector<nlohmann::json> lines = ParseJsonLines(run.out);
  ToolRun text = Ptpc("diff ticket " + a + " " + b);
  std::istringstream textLines(text.out);
  nlohmann::json changes = nlohmann::json::array();
  // A copy, because the two checked fields are erased from it.
  for (auto line : lines) {
    // The shell strips the quotes, so the tool knows and prints the bare paths.
    EXPECT_EQ(line["files"], nlohmann::json({Unquoted(a), Unquoted(b)}));
    std::string textLine;
    // If the text form has fewer lines, textLine stays empty and the comparison with the message
    // fails.
    std::getline(textLines, textLine);
    EXPECT_EQ(line["message"], textLine);
    line.erase("files");
    line.erase("message");
    changes.push_back(line);
  }
  EXPECT_EQ(changes, expected) << run.out;
  // TestFile gives the path that Ticket wrote for the same suffix, so the document is compared
  // with itself, once by path and once through standard input. Equal records print nothing in JSON
  // either, not even an empty list.
  ToolRun equal = Ptpc("diff --format json ticket " + a + " -", TestFile("-a.xml"));
  EXPECT_EQ(equal.status, 0) << equal.err;
  EXPECT_EQ(equal.out, "");
}

TEST(PtpcDiff, ComparesTheExamples) {
  ToolRun same = Ptpc("diff caps '" + Example("print-capabilities.xml") + "' '" +
                      Example("print-capabilities.xml") + "'");
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "");
  ToolRun tickets = Ptpc("diff ticket '" + Example("print-ticket.xml") + "' '" +
                         Example("print-ticket-held.xml") + "'");
  EXPECT_EQ(tickets.status, 1) << tickets.err;
  EXPECT_EQ(tickets.out, ReadFile(TestData("golden/diff-print-tickets.txt")));
}

// Trouble is 2, as diff(1) has it: a document that does not load (its
// reason said as check says it), a file that cannot be read, a bad kind.
TEST(PtpcDiff, EndsWithTwoOnTrouble) {
  std::string good = "'" + Example("print-ticket.xml") + "'";
  std::string broken = TestData("not-well-formed.xml");
  struct Case {
    const char* label;
    std::string arguments;
    std::string errStart;
  };
  // The unreadable file is the first of its pair and the broken one the second, so trouble on
  // either side is covered. The broken document gives 2 here, while ticket, caps and check end
  // with 1 for it: in diff, 1 already means that the documents differ.
  const Case cases[] = {
      {"not loaded", "diff ticket " + good + " '" + broken + "'", broken + ":3:19: "},
      {"cannot be read", "diff ticket /no/such.xml " + good, "ptpc: cannot read /no/such.xml: "},
      {"an unknown kind", "diff tickets " + good + " " + good, "ptpc: "},
      {"one file", "diff ticket " + good, "ptpc: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ToolRun run = Ptpc(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
    // For an empty text both sides would be npos and agree; the prefix check before this line has
    // already failed in that case.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

}  // namespace
