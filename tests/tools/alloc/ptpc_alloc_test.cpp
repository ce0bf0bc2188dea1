// Running out of memory anywhere in a run of ptpc: the tool must neither
// end through std::terminate nor report success over a wrong output, and a
// file that fails must not take the others with it.
#include <qo_alloc_fail.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output.h"
#include "qo_test_files.h"
#include "tool.h"

namespace {

using qo_test::Example;
using qo_test::TestData;

struct Run {
  int status;
  std::string out;
  std::string err;
  unsigned long allocations;
};

std::string Contents(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// Runs the tool in this process with the nth allocation failing once.
Run RunFailingAt(std::vector<std::string> arguments, unsigned long nth) {
  arguments.insert(arguments.begin(), "ptpc");
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  std::FILE* outFile = std::tmpfile();
  std::FILE* errFile = std::tmpfile();
  auto out = std::make_unique<ptpc::Output>(fileno(outFile));
  QoAllocFailArm(nth, false);
  int status = ptpc::RunTool(static_cast<int>(argv.size()), argv.data(), *out, errFile);
  status = ptpc::Finish(*out, status, errFile);
  unsigned long allocations = QoAllocFailCalls();
  QoAllocFailDisarm();
  return {status, Contents(outFile), Contents(errFile), allocations};
}

// What the run printed for each file: its line, or its "== FILE" block in
// text form.
std::vector<std::string> Units(const std::string& out) {
  std::vector<std::string> units;
  bool blocks = out.find("== ") == 0 || out.find("\n== ") != std::string::npos;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) {
    if (!blocks || units.empty() || line.rfind("== ", 0) == 0) units.emplace_back();
    units.back() += line + "\n";
  }
  return units;
}

// Units differing from the clean run's, when both have as many; the files
// are in the same order whatever failed.
std::size_t Differing(const std::vector<std::string>& units, const std::vector<std::string>& clean) {
  std::size_t differing = 0;
  for (std::size_t i = 0; i < units.size(); ++i) differing += units[i] != clean[i];
  return differing;
}

bool OneMissing(const std::vector<std::string>& units, const std::vector<std::string>& clean) {
  for (std::size_t k = 0; k < clean.size(); ++k) {
    std::vector<std::string> without = clean;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(k));
    if (without == units) return true;
  }
  return false;
}

// Every allocation of a run fails once in turn. The tool must come back,
// end every line it began, and keep the damage to the file it was working
// on: the other files print exactly what they print without failures. When
// the run prints nothing at all (the command line itself could not be
// read), it says why. With file names in JSON, every file keeps its line.
//
// A record may silently become the library's defaults: the library does not
// report a DOM it could not create, and that is no business of the tool.
void SweepAllocations(const std::vector<std::string>& arguments, bool linePerFile) {
  Run clean = RunFailingAt(arguments, ULONG_MAX);
  ASSERT_EQ(clean.status, 1) << clean.err;  // the broken document
  std::vector<std::string> cleanUnits = Units(clean.out);
  for (unsigned long nth = 1; nth <= clean.allocations; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    Run run = RunFailingAt(arguments, nth);
    EXPECT_TRUE(run.out.empty() || run.out.back() == '\n') << run.out;
    std::vector<std::string> units = Units(run.out);
    if (units.empty()) {
      EXPECT_NE(run.status, 0);
      EXPECT_NE(run.err, "");
    } else if (units.size() == cleanUnits.size()) {
      EXPECT_LE(Differing(units, cleanUnits), 1u) << run.out;
      for (const auto& unit : units) {
        bool cut = linePerFile && unit.compare(unit.size() - 2, 2, "}\n") != 0;
        if (cut) {
          EXPECT_NE(run.err, clean.err) << "a record cut short without a word";
        }
      }
    } else {
      EXPECT_FALSE(linePerFile) << run.out;
      EXPECT_TRUE(OneMissing(units, cleanUnits)) << run.out;
      EXPECT_NE(run.err, clean.err);
    }
    if (testing::Test::HasFailure()) return;  // one failing allocation tells enough
  }
}

TEST(PtpcOutOfMemory, EachFileStillGetsItsLine) {
  SweepAllocations({"ticket", "-H", Example("print-ticket.xml"), TestData("not-well-formed.xml"),
                    Example("print-ticket.xml")},
                   true);
}

TEST(PtpcOutOfMemory, TextRecordsAndChecksReportAndGoOn) {
  SweepAllocations({"caps", "--format", "text", TestData("not-well-formed.xml"),
                    Example("print-capabilities.xml")},
                   false);
  SweepAllocations({"check", Example("print-ticket.xml"), TestData("not-well-formed.xml")}, false);
}

}  // namespace
