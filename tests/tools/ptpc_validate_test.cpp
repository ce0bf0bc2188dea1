/*
 * Runs ptpc's validate command on a ticket and a capabilities document, and checks the exit status
 * and both output streams. Status 0 stands for no findings, 1 for findings and 2 for trouble with
 * a document; findings go to standard output, and in text form trouble goes to standard error. The
 * table and JSON tests write small documents whose helpers return arguments for the command line,
 * while the expected file names come from TestFile with the same suffix. The other tests use the
 * bundled examples and a document that is not well formed.
 */
#include <string>

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "ptpc_documents.h"

namespace {

using namespace qo_test;

// A printer with one feature, constrained options among its own, and a
// definition of each data type with the limits that type takes.
std::string Printer() {
  // ns:Count admits 2, 4, 6, 8 and 10; ns:Ratio admits quarters from 0.5 up, with no maximum;
  // ns:Pin admits four to six characters. ns:Untyped has a maximum but no data type. The table's
  // expected findings depend on these numbers, and the JSON test's paths on the order of the
  // options and definitions.
  return Capabilities(
      "-caps", Feature("ns:Tray", Option("ns:Upper") + Option("ns:Lower", "", "psk:AdminSettings") +
                                      Option("ns:Side", "", "psk:DeviceSettings") +
                                      Option("ns:Front", "", "psk:PrintTicketSettings") +
                                      Option("ns:Back", "", "psk:None")) +
                   Def("ns:Count", Property("psf:DataType", Value("xsd:QName", "xsd:integer")) +
                                       Property("psf:MinValue", Integer(2)) +
                                       Property("psf:MaxValue", Integer(10)) +
                                       Property("psf:Multiple", Integer(2))) +
                   Def("ns:Ratio", Property("psf:DataType", Value("xsd:QName", "xsd:decimal")) +
                                       Property("psf:MinValue", Value("xsd:decimal", "0.5")) +
                                       Property("psf:Multiple", Value("xsd:decimal", "0.25"))) +
                   Def("ns:Pin", Property("psf:DataType", Value("xsd:QName", "xsd:string")) +
                                     Property("psf:MinLength", Integer(4)) +
                                     Property("psf:MaxLength", Integer(6))) +
                   // Written without xsi:type, as some drivers do: the numbers are still read.
                   Def("ns:Untyped", Property("psf:MaxValue", "<psf:Value>\n5</psf:Value>")));
}

// One ticket and what must be said of it. Empty findings also mean that status 0 is expected. Each
// finding must end in a line feed, because the loop that adds the file name takes only ended
// lines.
struct ValidateCase {
  const char* label;
  std::string ticket;    // the children of the ticket's root
  std::string findings;  // what follows "TICKET: " on each line
};

// Most bad values break one limit only, so that the finding shows which check spoke. For ns:Count,
// 0 and 12 are multiples of 2 but out of range, while 5 is in range but odd. For ns:Ratio, 0.6 is
// 2.4 steps of 0.25, while 0.25 is a whole step below the minimum.
TEST(PtpcValidate, FindsWhatThePrinterDoesNotHonour) {
  // An integer passes where a decimal is asked for (1 is four steps of 0.25), but a decimal 4 does
  // not pass as an integer, nor does one typed xs:integer, which is read as the real 4.0. The last
  // ns:Pin value is four characters in 16 bytes of UTF-8 or eight UTF-16 units; only a count of
  // characters keeps it within the maximum of six.
  const ValidateCase cases[] = {
      {"an offered option", Feature("ns:Tray", Option("ns:Upper") + Option("ns:Back")), ""},
      {"a feature not offered", Feature("ns:Staple", Option("ns:On")),
       "feature ns:Staple is not offered\n"},
      {"an option not offered", Feature("ns:Tray", Option("ns:Middle")),
       "feature ns:Tray: option ns:Middle is not offered\n"},
      {"each constraint",
       Feature("ns:Tray", Option("ns:Lower") + Option("ns:Side") + Option("ns:Front")),
       "feature ns:Tray: option ns:Lower is constrained (psk:AdminSettings)\n"
       "feature ns:Tray: option ns:Side is constrained (psk:DeviceSettings)\n"
       "feature ns:Tray: option ns:Front is constrained (psk:PrintTicketSettings)\n"},
      {"an option without a name", Feature("ns:Tray", Option("")), ""},
      {"a parameter not defined", Init("ns:Other", Integer(1)),
       "parameter ns:Other is not defined\n"},
      {"integers within and outside the range",
       Init("ns:Count", Integer(4)) + Init("ns:Count", Integer(0)) + Init("ns:Count", Integer(12)) +
           Init("ns:Count", Integer(5)),
       "parameter ns:Count: value 0 is below the minimum 2\n"
       "parameter ns:Count: value 12 is above the maximum 10\n"
       "parameter ns:Count: value 5 is not a multiple of 2\n"},
      {"a number typed as the definition's type is not",
       Init("ns:Count", Value("xsd:decimal", "4")) + Init("ns:Count", Value("xs:integer", "4")) +
           Init("ns:Pin", Integer(1234)),
       "parameter ns:Count: value 4.0 (real) is not of type xsd:integer\n"
       "parameter ns:Count: value 4.0 (real) is not of type xsd:integer\n"
       "parameter ns:Pin: value 1234 (integer) is not of type xsd:string\n"},
      {"decimals, an integer among them",
       Init("ns:Ratio", Value("xsd:decimal", "0.75")) + Init("ns:Ratio", Integer(1)) +
           Init("ns:Ratio", Value("xsd:decimal", "0.6")) +
           Init("ns:Ratio", Value("xsd:decimal", "0.25")),
       "parameter ns:Ratio: value 0.6 is not a multiple of 0.25\n"
       "parameter ns:Ratio: value 0.25 is below the minimum 0.5\n"},
      {"string lengths, counted in characters",
       Init("ns:Pin", Value("xsd:string", "1234")) + Init("ns:Pin", Value("xsd:string", "123")) +
           Init("ns:Pin", Value("xsd:string", "1234567")) +
           Init("ns:Pin",
                Value("xsd:string",
                      "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80")),
       "parameter ns:Pin: value \"123\" (3 characters) is shorter than the minimum length 4\n"
       "parameter ns:Pin: value \"1234567\" (7 characters) is longer than the maximum length 6\n"},
      {"limits written without a type", Init("ns:Untyped", Integer(6)),
       // The limit's text is quoted: its line end would end the finding's line.
       "parameter ns:Untyped: value 6 is above the maximum \"\\n5\"\n"},
  };
  // Made once before the loop, as no case changes the printer.
  std::string printer = Printer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case uses the same suffix, and so the same file name; the run below has ended before
    // the next case writes its ticket.
    std::string ticket = Ticket("-ticket", c.ticket);
    ToolRun run = Ptpc("validate " + ticket + " " + printer);
    EXPECT_EQ(run.status, c.findings.empty() ? 0 : 1) << run.err;
    EXPECT_EQ(run.err, "");
    std::string prefix = TestFile("-ticket.xml") + ": ";
    std::string expected;
    // Puts the ticket's name before each finding. For "a\nb\n" the first pass takes "a\n" and
    // moves to index 2, the second takes "b\n", and the search from index 4 finds nothing and ends
    // the loop.
    for (std::size_t at = 0, end; (end = c.findings.find('\n', at)) != std::string::npos;
         at = end + 1) {
      expected += prefix + c.findings.substr(at, end + 1 - at);
    }
    EXPECT_EQ(run.out, expected);
  }
}

TEST(PtpcValidate, PrintsTheFindingsAsJsonLines) {
  std::string ticket =
      Ticket("-ticket", Init("ns:Count", Integer(12)) +
                            Feature("ns:Tray", Option("ns:Upper") + Option("ns:Lower")));
  ToolRun run = Ptpc("validate --format json " + ticket + " " + Printer());
  ASSERT_EQ(run.status, 1) << run.err;
  // The paths count from zero within each record: ns:Count is the printer's first definition, and
  // ns:Lower is the second option of the first feature on both sides. The file names are known
  // only at run time and are filled in below.
  nlohmann::json expected = nlohmann::json::parse(R"json([
    {"file":"","capabilitiesFile":"","finding":"aboveMaximum","path":"/parameterInits/0/value",
     "capabilitiesPath":"/parameterDefs/0",
     "message":"parameter ns:Count: value 12 is above the maximum 10"},
    {"file":"","capabilitiesFile":"","finding":"optionConstrained","path":"/features/0/options/1",
     "capabilitiesPath":"/features/0/options/1",
     "message":"feature ns:Tray: option ns:Lower is constrained (psk:AdminSettings)"}
  ])json");
  for (auto& finding : expected) {
    finding["file"] = TestFile("-ticket.xml");
    finding["capabilitiesFile"] = TestFile("-caps.xml");
  }
  // The parsed lines are gathered into one JSON array. The order of the findings counts in this
  // comparison, the order of members within a line does not.
  EXPECT_EQ(nlohmann::json(ParseJsonLines(run.out)), expected) << run.out;
}

// A document that does not load is trouble with the parser's reason, as
// is one of the other kind: their records are not compared.
TEST(PtpcValidate, EndsWithTwoOnTroubleWithADocument) {
  std::string broken = TestData("not-well-formed.xml");
  std::string ticket = Example("print-ticket.xml");
  ToolRun text = Ptpc("validate '" + ticket + "' '" + broken + "'");
  EXPECT_EQ(text.status, 2) << text.err;
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err.rfind(broken + ":3:19: ", 0), 0u) << text.err;
  // The first line feed is the last character, so there is exactly one line. Empty text would pass
  // this check too, both sides being npos; the check above rules that out.
  EXPECT_EQ(text.err.find('\n'), text.err.size() - 1) << text.err;
  // The same broken file serves as ticket, through standard input, and as capabilities. Two lines
  // must come back: trouble with the first document does not keep the second from being reported.
  ToolRun json = Ptpc("validate --format json - '" + broken + "'", broken);
  ASSERT_EQ(json.status, 2) << json.err;
  std::vector<nlohmann::json> fates = ParseJsonLines(json.out);
  ASSERT_EQ(fates.size(), 2u) << json.out;
  EXPECT_EQ(fates[0]["file"], "<stdin>");
  EXPECT_EQ(fates[0]["loaded"], false);
  EXPECT_EQ(fates[1]["line"], 3);
  EXPECT_EQ(fates[1]["column"], 19);
  // Both documents load but stand in each other's place. Both are named, in the order of the
  // arguments, and nothing is compared.
  ToolRun swapped = Ptpc("validate '" + Example("print-capabilities.xml") + "' '" + ticket + "'");
  EXPECT_EQ(swapped.status, 2);
  EXPECT_EQ(swapped.out, "");
  EXPECT_EQ(swapped.err, Example("print-capabilities.xml") +
                             ": the root element is 'psf:PrintCapabilities', not a PrintTicket\n" +
                             ticket +
                             ": the root element is 'psf:PrintTicket', not a PrintCapabilities "
                             "document\n");
  ToolRun missing = Ptpc("validate '" + ticket + "' /no/such.xml");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  // Only the beginning is compared; the reason that follows is left open.
  EXPECT_EQ(missing.err.rfind("ptpc: cannot read /no/such.xml: ", 0), 0u) << missing.err;
}

// The bundled ticket is one its own printer honours, in either form: a
// finding here means the pair drifted apart.
TEST(PtpcValidate, FindsNothingInTheBundledTicketForItsPrinter) {
  std::string pair = "'" + Example("print-ticket.xml") + "' '" + Example("print-capabilities.xml") + "'";
  for (const char* format : {"text", "json"}) {
    SCOPED_TRACE(format);
    ToolRun run = Ptpc("validate --format " + std::string(format) + " " + pair);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // In the JSON form too, no findings means no output at all, not an empty array.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
}

// The held ticket asks the monochrome printer for what it lacks; the README
// shows these findings.
TEST(PtpcValidate, ChecksTheExamples) {
  ToolRun held = Ptpc("validate '" + Example("print-ticket-held.xml") + "' '" +
                      Example("print-capabilities-mono.xml") + "'");
  EXPECT_EQ(held.status, 1) << held.err;
  // The golden names the ticket as the README does, from the tree's top.
  std::string out = held.out;
  // Each search starts again from the top of the text. The loop ends because the "examples" put in
  // does not itself contain the directory's full path.
  for (std::size_t at; (at = out.find(QO_EXAMPLES_DIR)) != std::string::npos;) {
    out.replace(at, std::string(QO_EXAMPLES_DIR).size(), "examples");
  }
  EXPECT_EQ(out, ReadFile(TestData("golden/validate-print-ticket-held.txt")));
}

}  // namespace
