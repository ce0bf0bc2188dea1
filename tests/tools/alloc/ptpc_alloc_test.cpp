// Running out of memory anywhere in a run of ptpc: the tool must neither
// end through std::terminate nor report success over a wrong output, and a
// file that fails must not take the others with it.
#include <qo_alloc_fail.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <set>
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

// The lines of `err` that `clean` does not have, each as often as it has
// it fewer times.
std::vector<std::string> NewLines(const std::string& err, const std::string& clean) {
  std::multiset<std::string> old;
  std::istringstream cleanLines(clean);
  for (std::string line; std::getline(cleanLines, line);) old.insert(line);
  std::vector<std::string> added;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    auto found = old.find(line);
    if (found == old.end()) {
      added.push_back(line);
    } else {
      old.erase(found);
    }
  }
  return added;
}

// One way of running the tool: the arguments end with its files.
struct View {
  const char* label;
  std::vector<std::string> arguments;
  std::size_t files;  // how many of the last arguments are files
  int cleanStatus;
  bool linePerFile;  // JSON lines name their file
};

bool NamesAFile(const std::string& line, const View& view) {
  for (std::size_t i = view.arguments.size() - view.files; i < view.arguments.size(); ++i) {
    if (line.rfind("ptpc: " + view.arguments[i] + ": ", 0) == 0) return true;
  }
  return false;
}

// What one failed allocation may do to a run, against the clean run: say so
// in one line that names the file it hit and end with status 1, keeping
// the damage to that file; or, before any file was worked on, say so in
// one line and end with status 1.
void CheckRun(const View& view, const Run& clean, const Run& run) {
  EXPECT_TRUE(run.out.empty() || run.out.back() == '\n') << run.out;
  std::vector<std::string> cleanUnits = Units(clean.out);
  std::vector<std::string> units = Units(run.out);
  std::vector<std::string> added = NewLines(run.err, clean.err);
  ASSERT_LE(added.size(), 1u) << run.err;
  if (!added.empty() && added[0] == "ptpc: out of memory") {
    EXPECT_EQ(run.out, "") << "a failure outside the files after a file was worked on";
    EXPECT_EQ(run.err, "ptpc: out of memory\n");
    EXPECT_EQ(run.status, 1);
    return;
  }
  if (!added.empty()) {
    EXPECT_TRUE(NamesAFile(added[0], view)) << added[0];
    EXPECT_EQ(added[0].substr(added[0].size() - 15), ": out of memory") << added[0];
    EXPECT_EQ(run.status, 1);
  } else {
    EXPECT_EQ(run.status, view.cleanStatus);
  }
  if (units.size() == cleanUnits.size()) {
    EXPECT_LE(Differing(units, cleanUnits), 1u) << run.out;
    for (const auto& unit : units) {
      bool cut = view.linePerFile && unit.compare(unit.size() - 2, 2, "}\n") != 0;
      if (cut) {
        EXPECT_FALSE(added.empty()) << "a record cut short without a word";
      }
    }
  } else {
    EXPECT_FALSE(view.linePerFile) << run.out;
    EXPECT_TRUE(OneMissing(units, cleanUnits)) << run.out;
    EXPECT_FALSE(added.empty()) << "a file left out without a word";
  }
}

// Every allocation of a run fails once in turn. The tool must come back,
// end every line it began, and keep the damage to the file it was working
// on: the other files print exactly what they print without failures. With
// file names in JSON, every file keeps its line.
//
// A record may silently become the library's defaults: the library does not
// report a DOM it could not create, and that is no business of the tool.
void SweepAllocations(const View& view) {
  SCOPED_TRACE(view.label);
  Run clean = RunFailingAt(view.arguments, ULONG_MAX);
  ASSERT_EQ(clean.status, view.cleanStatus) << clean.err;
  for (unsigned long nth = 1; nth <= clean.allocations; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    CheckRun(view, clean, RunFailingAt(view.arguments, nth));
    if (testing::Test::HasFailure()) return;  // one failing allocation tells enough
  }
}

// Every view, each with a document that loads after the one that failed,
// and each once with a document that does not load.
TEST(PtpcOutOfMemory, EveryViewReportsTheFileAndGoesOn) {
  // Small documents keep the sweeps short; the example ticket has a text
  // long enough to be cut in the text view, the media sizes a table.
  std::string ticket = TestData("ticket-collate-duplex.xml");
  std::string longText = Example("print-ticket.xml");
  std::string caps = TestData("caps-media-sizes.xml");
  std::string custom = TestData("caps-custom-printer.xml");
  std::string broken = TestData("not-well-formed.xml");
  const View views[] = {
      {"ticket json", {"ticket", ticket, ticket}, 2, 0, false},
      {"ticket json -H", {"ticket", "-H", ticket, broken, ticket}, 3, 1, true},
      {"caps json", {"caps", broken, caps}, 2, 1, false},
      {"caps json -H", {"caps", "-H", caps, caps}, 2, 0, true},
      {"custom printer json", {"caps", "--custom-printer-only", custom, custom}, 2, 0, false},
      {"ticket text", {"ticket", "--format", "text", longText, ticket}, 2, 0, false},
      {"ticket text -H", {"ticket", "--format", "text", "-H", broken, ticket}, 2, 1, false},
      {"caps text", {"caps", "--format", "text", broken, caps}, 2, 1, false},
      {"caps text -H", {"caps", "--format", "text", "-H", caps}, 1, 0, false},
      {"check", {"check", ticket, broken}, 2, 1, false},
      {"check -q", {"check", "-q", broken, caps, ticket}, 3, 1, false},
      {"features text", {"features", broken, caps}, 2, 1, false},
      {"features json", {"features", "--format", "json", caps, caps}, 2, 0, true},
  };
  for (const View& view : views) SweepAllocations(view);
}

// diff and validate answer with their status, so running out of memory is
// trouble (2) in one line, never an answer; a finding or a difference may
// still come from the library's defaults or an element it had to leave out
// (see above), or from a parser that could not be created. Every line begun
// is ended.
TEST(PtpcOutOfMemory, DiffAndValidateEndInTroubleOrAnAnswer) {
  std::string ticket = TestData("ticket-collate-duplex.xml");
  std::string other = TestData("ticket-copies.xml");
  std::string caps = TestData("caps-passcode-parameter.xml");
  std::string media = TestData("caps-media-sizes.xml");
  const std::vector<std::string> runs[] = {
      {"diff", "ticket", ticket, other},
      {"diff", "--format", "json", "caps", caps, media},
      {"validate", ticket, media},
      {"validate", "--format", "json", other, caps},
  };
  for (const auto& arguments : runs) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    auto clean = RunFailingAt(arguments, ULONG_MAX);
    ASSERT_EQ(clean.status, 1) << clean.err;
    for (unsigned long nth = 1; nth <= clean.allocations; ++nth) {
      SCOPED_TRACE("allocation " + std::to_string(nth));
      auto run = RunFailingAt(arguments, nth);
      EXPECT_TRUE(run.out.empty() || run.out.back() == '\n') << run.out;
      std::vector<std::string> added = NewLines(run.err, clean.err);
      ASSERT_LE(added.size(), 1u) << run.err;
      bool outOfMemory = !added.empty() && added[0].find("out of memory") != std::string::npos;
      if (outOfMemory) {
        EXPECT_EQ(run.status, 2) << added[0];
      }
      if (run.status == 2) {
        EXPECT_EQ(added.size(), 1u) << "trouble without a word";
      }
      EXPECT_LE(run.status, 2) << run.err;
      if (testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
