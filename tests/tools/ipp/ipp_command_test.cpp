// ptpc ipp as a person or a script runs it: its forms, what goes to
// standard error, and the tool's exit rule.
#include <nlohmann/json.hpp>

#include <string>

#include <gtest/gtest.h>

#include "qo_test_files.h"
#include "qo_test_tool.h"

namespace {

using qo_test::Example;
using qo_test::Ptpc;
using qo_test::TestData;

// Ptpc hands its arguments to a shell, so the single quotes keep a path with spaces or `$` as one
// word. The path itself must hold no single quote, which would end the quoting early.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

struct CommandCase {
  // Becomes the end of the test's name, so it must be unique and made of letters and digits;
  // through TestFile it also gives each case a standard error file of its own.
  const char* name;
  std::string arguments;
  int status;
  // An empty piece is found in any text, so "" here or in `err` checks nothing; it does not demand
  // an empty stream.
  std::string out;  // a piece of standard output
  std::string err;  // a piece of standard error
};

class PtpcIpp : public testing::TestWithParam<CommandCase> {};

TEST_P(PtpcIpp, AnswersByTheToolsRule) {
  const CommandCase& command = GetParam();
  auto run = Ptpc(command.arguments);
  // A tool ended by a signal gives -1, which matches no case.
  EXPECT_EQ(run.status, command.status) << run.err;
  EXPECT_NE(run.out.find(command.out), std::string::npos) << run.out;
  EXPECT_NE(run.err.find(command.err), std::string::npos) << run.err;
}

const std::string kTicket = Quoted(Example("print-ticket.xml"));
const std::string kMono = Quoted(Example("print-capabilities-mono.xml"));
const std::string kCaps = Quoted(Example("print-capabilities.xml"));

// Status 1 is the answer no, 2 is trouble. Trouble with one file does not stop the next: in
// ADocumentThatDoesNotLoad the first file's position (3:19) goes to standard error, the ticket
// after it still prints its copies of 2, and the status is 2.
INSTANTIATE_TEST_SUITE_P(
    Commands, PtpcIpp,
    testing::Values(
        CommandCase{"LpArgumentsAndWhatTheyCannotSay", "ipp job --format lp " + kTicket, 0,
                    "-n 2 -o media=iso_a4_210x297mm -o media-source=main",
                    ": warning: unmapped /features/10 ns0000:TonerSaving: vendor-defined"},
        CommandCase{"NotOfferedIsTheAnswerNo",
                    "ipp job --format text --caps " + kMono + " " + kTicket, 1,
                    "not offered: print-color-mode color is not offered", ""},
        CommandCase{"ACapabilitiesDocumentIsNoTicket", "ipp job " + kCaps, 2,
                    "\"error\":\"the root element is 'psf:PrintCapabilities', not a PrintTicket\"",
                    "not a PrintTicket"},
        CommandCase{"ADocumentThatDoesNotLoad",
                    "ipp job " + Quoted(TestData("not-well-formed.xml")) + " " + kTicket, 2,
                    "\"attributes\":{\"copies\":2", "not-well-formed.xml:3:19: "},
        CommandCase{"ATicketIsNoPrinter", "ipp printer " + kTicket, 2, "",
                    "not a PrintCapabilities"},
        CommandCase{"ThePrintersDefaultsFromItsTicket",
                    "ipp printer --ticket " + kTicket + " " + kCaps, 0,
                    "\"sides-default\":\"two-sided-long-edge\"", ""},
        CommandCase{"AnIppeveprinterFile", "ipp printer --format ippeveprinter " + kMono, 0,
                    "\nATTR rangeOfInteger copies-supported 1-99\n", ""},
        CommandCase{"StandardInputOnce", "ipp job --caps - -", 2, "", "can be read only once"},
        CommandCase{"AFormatOfTheOtherCommand", "ipp printer --format lp " + kCaps, 2, "",
                    "--format"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
