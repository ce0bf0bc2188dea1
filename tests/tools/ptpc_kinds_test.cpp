// Every command knows which kind each of its documents must be, told by
// the root element; the library itself reads any root.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ptpc_documents.h"

namespace {

using namespace qo_test;

// One test below binds this namespace to psf, p, PSF and the default prefix in a single document,
// so that the prefix alone makes the difference.
constexpr const char* kFramework =
    "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";

// Puts text in a file of the running test and returns its path. Documents used together need
// different suffixes, or the later would overwrite the earlier. The stream is a temporary, closed
// at the end of its statement, so the bytes are on file before ptpc is started.
std::string Write(const std::string& suffix, const std::string& text) {
  std::string path = TestFile(suffix);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The page is well-formed XML on purpose: it gets through the parser, and only its root element
// can be objected to.
std::string Page() { return Write("-page.html", "<html><body>not a ticket</body></html>"); }

TEST(PtpcKinds, AnswersOnlyFromDocumentsOfTheirKind) {
  std::string page = Page();
  std::string ticket = Example("print-ticket.xml");
  std::string caps = Example("print-capabilities.xml");
  // Both texts start with the colon, so they can follow a bare path in a refusal or ": warning"
  // where the command goes on.
  std::string notTicket = ": the root element is 'html', not a PrintTicket\n";
  std::string notCaps = ": the root element is 'html', not a PrintCapabilities document\n";
  struct Case {
    const char* label;
    std::string arguments;
    int status;
    std::string err;
  };
  // Commands differ in how they take a wrong kind: validate, features and diff refuse with 2,
  // check answers with 1, and ticket and caps warn but still exit with 0. When both documents of
  // validate are wrong, both are reported, in the order given. The err of check is empty because
  // its verdict goes to standard output.
  const Case cases[] = {
      {"validate on a web page", "validate '" + page + "' '" + page + "'", 2,
       page + notTicket + page + notCaps},
      {"validate, arguments swapped", "validate '" + caps + "' '" + ticket + "'", 2,
       caps + ": the root element is 'psf:PrintCapabilities', not a PrintTicket\n" + ticket +
           ": the root element is 'psf:PrintTicket', not a PrintCapabilities document\n"},
      {"features on a ticket", "features '" + ticket + "'", 2,
       ticket + ": the root element is 'psf:PrintTicket', not a PrintCapabilities document\n"},
      {"diff of tickets, one a printer", "diff ticket '" + ticket + "' '" + caps + "'", 2,
       caps + ": the root element is 'psf:PrintCapabilities', not a PrintTicket\n"},
      {"diff of printers, one a page", "diff caps '" + page + "' '" + caps + "'", 2,
       page + notCaps},
      {"check on a web page", "check '" + page + "'", 1, ""},
      {"ticket of a printer: read, with a warning", "ticket '" + caps + "'", 0,
       caps + ": warning: the root element is 'psf:PrintCapabilities', not a PrintTicket\n"},
      {"caps of a page: read, with a warning", "caps '" + page + "'", 0,
       page + ": warning" + notCaps},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ToolRun run = Ptpc(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    // A refusal must come before any part of an answer, so the rows with status 2 leave standard
    // output empty. The check row is not held to this, as it prints its verdict there.
    bool records = c.arguments.rfind("ticket ", 0) == 0 || c.arguments.rfind("caps ", 0) == 0;
    if (!records && c.status == 2) {
      EXPECT_EQ(run.out, "");
    }
  }
  ToolRun check = Ptpc("check '" + page + "' '" + ticket + "' '" + caps + "'");
  EXPECT_EQ(check.out, page +
                           ": loads, but the root element is 'html', not a PrintTicket or a "
                           "PrintCapabilities document\n" +
                           ticket + ": loads (PrintTicket)\n" + caps +
                           ": loads (PrintCapabilities)\n");
}

// A document the library reads but only in part: a root of the right name
// in another namespace, elements of the framework under another prefix.
TEST(PtpcKinds, WarnsOfWhatTheLibraryPassesOver) {
  // Only the namespace is wrong here; the kind is still told as PrintTicket from the root's name,
  // so the document gets a warning and status 0.
  std::string foreignRoot =
      Write("-foreign.xml", "<psf:PrintTicket xmlns:psf='urn:not:the:framework'/>");
  // Five elements lack the exact prefix psf, yet the warning counts 3. PSF:Feature is read, as the
  // prefix's case does not matter, and p:Option lies inside p:Feature, which is already passed
  // over with all it holds. That leaves p:Feature, p:Value and the unprefixed Feature.
  std::string prefixed =
      Write("-prefixed.xml",
            std::string("<psf:PrintTicket xmlns:psf='") + kFramework + "' xmlns:p='" + kFramework +
                "'><p:Feature name='a'><p:Option/></p:Feature>"
                "<PSF:Feature xmlns:PSF='" +
                kFramework +
                "' name='b'><psf:Option><p:Value>1</p:Value></psf:Option></PSF:Feature>"
                "<Feature xmlns='" +
                kFramework + "' name='c'/></psf:PrintTicket>");
  ToolRun run = Ptpc("check --format json '" + foreignRoot + "' '" + prefixed + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  std::string foreignWarning =
      "the root element 'psf:PrintTicket' is not in the Print Schema framework namespace";
  std::string prefixWarning =
      "the library does not read the 3 elements of the Print Schema framework namespace written "
      "without the prefix psf (the first: 'p:Feature')";
  EXPECT_EQ(run.err, foreignRoot + ": warning: " + foreignWarning + "\n" + prefixed +
                         ": warning: " + prefixWarning + "\n");
  std::vector<nlohmann::json> lines = ParseJsonLines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  // Comparing the whole object also catches a key too many. The warning is the same text as on
  // standard error, without the path.
  EXPECT_EQ(lines[0], nlohmann::json({{"file", foreignRoot},
                                      {"loaded", true},
                                      {"kind", "PrintTicket"},
                                      {"root", "psf:PrintTicket"},
                                      {"warnings", {foreignWarning}}}));
  EXPECT_EQ(lines[1]["warnings"], nlohmann::json({prefixWarning}));
  // The warnings come with the record, which is read all the same.
  ToolRun ticket = Ptpc("ticket '" + prefixed + "'");
  EXPECT_EQ(ticket.status, 0);
  EXPECT_EQ(ticket.err, prefixed + ": warning: " + prefixWarning + "\n");
  // Of the features a, b and c, only b is read, the one written with PSF.
  EXPECT_EQ(nlohmann::json::parse(ticket.out)["features"].size(), 1u) << ticket.out;
}

// Loaded, not loaded, unreadable: the same keys in every command's JSON.
TEST(PtpcKinds, TellEachDocumentsFateInOneShape) {
  std::string page = Page();
  std::string broken = TestData("not-well-formed.xml");
  std::string files = "'" + page + "' '" + broken + "' /no/such.xml";
  // The kind is null because html is neither of the two known roots. The warnings stay empty even
  // for caps, whose remark on the wrong kind goes to standard error.
  nlohmann::json loaded = {{"file", page},
                           {"loaded", true},
                           {"kind", nullptr},
                           {"root", "html"},
                           {"warnings", nlohmann::json::array()}};
  for (const char* command : {"check --format json", "caps -H", "features --format json"}) {
    SCOPED_TRACE(command);
    ToolRun run = Ptpc(std::string(command) + " " + files);
    // A page alone gives check a status of 1; the broken and the missing file raise it to 2.
    EXPECT_EQ(run.status, 2);
    std::vector<nlohmann::json> lines = ParseJsonLines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    // Commands may add to the common keys: caps its record, features an error for the wrong kind.
    // Both are erased from a copy before comparing, and erasing a key that is absent does nothing.
    nlohmann::json fate = lines[0];
    fate.erase("record");
    fate.erase("error");
    EXPECT_EQ(fate, loaded);
    EXPECT_EQ(lines[1]["file"], broken);
    EXPECT_EQ(lines[1]["loaded"], false);
    EXPECT_EQ(lines[1]["line"], 3);
    EXPECT_EQ(lines[1]["column"], 19);
    EXPECT_TRUE(lines[1]["reason"].is_string());
    // A file that cannot be read has no loaded key at all, only its name and the error, unlike one
    // that was read but failed to parse.
    EXPECT_EQ(lines[2], nlohmann::json({{"file", "/no/such.xml"},
                                        {"error",
                                         "cannot read /no/such.xml: No such file or "
                                         "directory"}}));
  }
}

}  // namespace
