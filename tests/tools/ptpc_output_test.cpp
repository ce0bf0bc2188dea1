// What ptpc writes to standard output, and what it does when standard
// output fails: a failure is never reported as success.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "qo_test_tool.h"

namespace {

using qo_test::Bash;
using qo_test::Example;
using qo_test::Ptpc;
using qo_test::ReadFile;
using qo_test::TestData;
using qo_test::ToolRun;

// The arguments reach the tool through a shell, so the quotes keep spaces and other special
// characters in a path literal. The path itself must hold no single quote, which would end the
// quoting early.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// Splits at line feeds and drops them. "a\nb" and "a\nb\n" both give two lines and an empty text
// gives none, so a check on the count does not prove that the last line was ended.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Values whose JSON form has something to escape or to spell.
constexpr const char* kEscapesTicket = R"(<?xml version="1.0" encoding="UTF-8"?>
<psf:PrintTicket version="1"
    xmlns:psf="http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework"
    xmlns:psk="http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords"
    xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
    xmlns:xsd="http://www.w3.org/2001/XMLSchema">
  <psf:ParameterInit name="psk:JobCopiesAllDocuments">
    <psf:Value xsi:type="xsd:integer">-2147483648</psf:Value>
  </psf:ParameterInit>
  <psf:ParameterInit name="psk:PageScaling">
    <psf:Value xsi:type="xsd:string">say "hi" \ back&#9;tab&#10;line&#13;end</psf:Value>
  </psf:ParameterInit>
  <psf:Property name="psk:Real">
    <psf:Value xsi:type="xsd:decimal">0.1</psf:Value>
    <psf:Property name="psk:Whole"><psf:Value xsi:type="xsd:double">600</psf:Value></psf:Property>
    <psf:Property name="psk:Huge"><psf:Value xsi:type="xsd:double">1e300</psf:Value></psf:Property>
    <psf:Property name="psk:Tiny"><psf:Value xsi:type="xsd:double">-5e-324</psf:Value></psf:Property>
    <psf:Property name="psk:Over"><psf:Value xsi:type="xsd:double">1e999</psf:Value></psf:Property>
    <psf:Property name="psk:Under"><psf:Value xsi:type="xsd:double">-1e999</psf:Value></psf:Property>
  </psf:Property>
  <psf:Property name="psk:Words">
    <psf:Value xsi:type="xsd:string">はがき Légal 🖨 ∞</psf:Value>
  </psf:Property>
  <psf:Feature name="psk:PageOrientation">
    <psf:Option name="psk:Landscape" constrained="psk:DeviceSettings">
      <psf:ScoredProperty name="psk:Angle">
        <psf:Value xsi:type="xsd:integer">90</psf:Value>
      </psf:ScoredProperty>
    </psf:Option>
  </psf:Feature>
</psf:PrintTicket>
)";

// The goldens hold the bytes that the tool printed when it still built each
// record as a whole JSON value before writing it.
TEST(PtpcJsonBytes, AreThoseOfTheFixedForm) {
  std::string ticket = qo_test::TestFile(".xml");
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the whole
  // ticket is on disk before the tool opens it.
  std::ofstream(ticket) << kEscapesTicket;
  ToolRun run = Ptpc("ticket " + Quote(ticket));
  ASSERT_EQ(run.status, 0) << run.err;
  // Compared as bytes, not as parsed JSON: a change in member order, spacing, escapes or the
  // spelling of a number fails here even where the values stay equal.
  EXPECT_EQ(run.out, ReadFile(TestData("golden/ticket-json-escapes.jsonl")));
  ToolRun caps = Ptpc("caps " + Quote(Example("print-capabilities.xml")));
  ASSERT_EQ(caps.status, 0) << caps.err;
  EXPECT_EQ(caps.out, ReadFile(TestData("golden/print-capabilities.jsonl")));
}

TEST(PtpcWriteError, IsTroubleInOneLine) {
  std::string ticket = Quote(Example("print-ticket.xml"));
  std::string caps = Quote(Example("print-capabilities.xml"));
  // The braced list needs one element type. The concatenations are already std::string, so the two
  // plain literals are wrapped to match them.
  for (std::string arguments : {"ticket " + ticket, "caps --format text " + caps + " " + caps,
                                "caps -H " + caps, "check " + ticket, std::string("--help"),
                                std::string("--version")}) {
    SCOPED_TRACE(arguments);
    // On Linux /dev/full opens normally and fails each write with ENOSPC, so the tool learns of
    // the trouble only when it writes or flushes.
    ToolRun run = Ptpc(arguments + " >/dev/full");
    EXPECT_EQ(run.status, 2);
    // The whole of standard error is compared, so a second message, say for the second document of
    // the caps run, would fail the test.
    EXPECT_EQ(run.err, "ptpc: write error: No space left on device\n");
  }
}

// Far more output than a pipe holds, so that the reader is gone before the
// tool is done; whether SIGPIPE ends the tool or the write fails with EPIPE,
// the status is the one a shell gives for SIGPIPE, and nothing is said.
TEST(PtpcBrokenPipe, EndsQuietly) {
  // head leaves after one byte while the tool still has 200 documents to print. A pipeline's own
  // status is normally that of its last command, here head, so the script ends with PIPESTATUS[0],
  // the status of ptpc.
  std::string script = "files=(); for i in $(seq 200); do files+=('" +
                       Example("print-capabilities.xml") +
                       "'); done\n"
                       "\"$PTPC\" caps \"${files[@]}\" | head -c1\n"
                       "exit ${PIPESTATUS[0]}\n";
  for (bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE at its default");
    ToolRun run = Bash(script, ignored);
    // 141 is 128 + 13, the way a shell reports a process ended by signal 13, SIGPIPE.
    EXPECT_EQ(run.status, 141);
    EXPECT_EQ(run.out, "{");
    EXPECT_EQ(run.err, "");
  }
}

// Loaded, not loaded, unreadable and standard input, in the order given:
// one line each, so that lines and files correspond.
TEST(PtpcWithFilename, GivesEveryFileAJsonLineOfItsOwn) {
  std::string ticket = Example("print-ticket.xml");
  std::string broken = TestData("not-well-formed.xml");
  // The second argument is the file given to the tool as standard input, which the lone "-" reads.
  // The fourth line must therefore hold the same record as the first.
  ToolRun run = Ptpc("ticket --with-filename " + Quote(ticket) + " " + Quote(broken) +
                         " /no/such.xml -",
                     ticket);
  // One document in trouble is enough for status 2, although two of the four load.
  EXPECT_EQ(run.status, 2);
  std::vector<std::string> err = Lines(run.err);
  ASSERT_EQ(err.size(), 2u) << run.err;
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  // The rest of the message is left open here; the parser's reason is checked further down against
  // the JSON line.
  EXPECT_EQ(err[0].rfind(broken + ":3:19: ", 0), 0u) << err[0];
  EXPECT_EQ(err[1].rfind("ptpc: cannot read /no/such.xml: ", 0), 0u) << err[1];

  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  // Checked as text because parsing would lose the order of the members. The path goes in
  // unescaped, so it must hold nothing that JSON would escape.
  EXPECT_EQ(lines[0].rfind("{\"file\":\"" + ticket +
                               "\",\"loaded\":true,\"kind\":\"PrintTicket\",\"root\":"
                               "\"psf:PrintTicket\",\"warnings\":[],\"record\":{",
                           0),
            0u);
  auto golden = nlohmann::json::parse(ReadFile(TestData("golden/print-ticket.json")));
  auto first = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(first["record"], golden);
  auto notLoaded = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(notLoaded["file"], broken);
  EXPECT_EQ(notLoaded["loaded"], false);
  EXPECT_EQ(notLoaded["line"], 3);
  EXPECT_EQ(notLoaded["column"], 19);
  // The reason must be the same in both places: file, position and the JSON reason put together
  // give the whole line on standard error.
  EXPECT_EQ(err[0], broken + ":3:19: " + notLoaded["reason"].get<std::string>());
  // A document that did not load still comes with a record, in which copies is 1.
  EXPECT_EQ(notLoaded["record"]["copies"], 1);
  auto unreadable = nlohmann::json::parse(lines[2]);
  // A file that cannot be read gets its name and the error only: with a size of two there is no
  // room for "loaded" or "record".
  EXPECT_EQ(unreadable.size(), 2u) << lines[2];
  EXPECT_EQ(unreadable["file"], "/no/such.xml");
  // The JSON error is the message on standard error without the leading "ptpc: ".
  EXPECT_EQ(unreadable["error"].get<std::string>(), err[1].substr(std::string("ptpc: ").size()));
  auto fromInput = nlohmann::json::parse(lines[3]);
  EXPECT_EQ(fromInput["file"], "<stdin>");
  EXPECT_EQ(fromInput["record"], golden);
}

TEST(PtpcWithFilename, NamesEvenASingleFile) {
  std::string caps = Example("print-capabilities.xml");
  ToolRun json = Ptpc("caps -H " + Quote(caps));
  ASSERT_EQ(json.status, 0) << json.err;
  // The golden is set into the expected line as text, so the record must keep its exact bytes
  // inside the outer object. Its line end has to go first, as the closing brace follows on the
  // same line.
  std::string record = ReadFile(TestData("golden/print-capabilities.jsonl"));
  record.pop_back();  // its line end
  EXPECT_EQ(json.out, "{\"file\":\"" + caps +
                          "\",\"loaded\":true,\"kind\":\"PrintCapabilities\",\"root\":"
                          "\"psf:PrintCapabilities\",\"warnings\":[],\"record\":" +
                          record + "}\n");
  // The text form marks each document with a "== " line, here also for a single one, and names
  // standard input <stdin> as the JSON form does.
  ToolRun text = Ptpc("caps --format text --with-filename -", caps);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "== <stdin>\n" + ReadFile(TestData("golden/print-capabilities.txt")));
}

}  // namespace
