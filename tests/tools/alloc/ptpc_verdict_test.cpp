// The verdict ptpc reports is that of the library's own load of the
// document: a load the tool cannot vouch for (the library had no document
// or never loaded it, or memory ran out in it) is trouble, never a success
// line over the library's defaults.
#include <qo_failpoint.h>
#include <winerror.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ptpc_in_process.h"
#include "qo_test_files.h"

namespace {

using qo_test::TestData;

struct LoadFault {
  const char* label;
  QoFailOp op;
  HRESULT hr;
  const char* reason;  // what the line on standard error ends with
};

const LoadFault kFaults[] = {
    {"no document made", QoFailOp::CoCreateInstance, E_FAIL, ": the library made no XML document"},
    {"document not running", QoFailOp::OleRun, E_FAIL, ": the library's XML document was never loaded"},
    {"no IXMLDOMDocument2", QoFailOp::QueryDocument2, E_NOINTERFACE,
     ": the library's XML document was never loaded"},
    {"load out of memory", QoFailOp::DocLoad, E_OUTOFMEMORY, ": out of memory"},
};

struct Command {
  std::vector<std::string> arguments;
  std::string out;  // what standard output holds: nothing, or the file's error line
  // Of diff and validate, whose JSON lines are findings: running out of
  // memory has no line of a file.
  bool pair = false;
};

TEST(PtpcVerdict, ALoadTheToolCannotVouchForIsTrouble) {
  std::string ticket = TestData("ticket-collate-duplex.xml");
  std::string caps = TestData("caps-media-sizes.xml");
  const Command commands[] = {
      {{"ticket", ticket}, ""},
      {{"caps", "-H", caps}, "{\"file\":\"" + caps + "\",\"error\":\"%\"}\n"},
      {{"features", "--format", "json", caps}, "{\"file\":\"" + caps + "\",\"error\":\"%\"}\n"},
      {{"diff", "ticket", ticket, ticket}, ""},
      {{"validate", "--format", "json", ticket, caps},
       "{\"file\":\"" + ticket + "\",\"error\":\"%\"}\n",
       true},
  };
  for (const auto& fault : kFaults) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(fault.label) + ": " + command.arguments[0]);
      qo_test::Run run = qo_test::RunInProcess(
          command.arguments,
          [&] {
            QoFailure failure;
            failure.hr = fault.hr;
            QoFailArm(fault.op, &failure);
          },
          [] {
            QoFailDisarmAll();
            return 0ul;
          });
      EXPECT_EQ(run.status, 2) << run.out;
      std::string reason = std::string(fault.reason).substr(2);
      std::string out = command.out;
      if (auto at = out.find('%'); at != std::string::npos) out.replace(at, 1, reason);
      if (command.pair && fault.hr == E_OUTOFMEMORY) out.clear();
      EXPECT_EQ(run.out, out);
      std::string file = command.arguments.back() == caps && command.arguments[0] != "diff" &&
                                 command.arguments[0] != "validate"
                             ? caps
                             : ticket;
      EXPECT_EQ(run.err, "ptpc: " + file + fault.reason + "\n");
    }
  }
}

}  // namespace
