// Running out of memory anywhere in a run of ptpc, in the tool or in the
// library: each run ends with the whole right output, or in trouble (status
// 2, one line naming the file) with no part of that file's output written;
// never a success over a wrong record, never std::terminate, never a cut
// line, and a file that fails does not take the others with it.
#include <qo_alloc_fail.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ptpc_in_process.h"
#include "qo_test_files.h"

namespace {

using qo_test::Example;
using qo_test::TestData;

using qo_test::Run;

// Runs the tool in this process with the nth allocation failing once.
Run RunFailingAt(const std::vector<std::string>& arguments, unsigned long nth) {
  return qo_test::RunInProcess(
      arguments, [nth] { QoAllocFailArm(nth, false); },
      [] {
        unsigned long calls = QoAllocFailCalls();
        QoAllocFailDisarm();
        return calls;
      });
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

bool OneMissing(const std::vector<std::string>& units, const std::vector<std::string>& clean) {
  for (std::size_t k = 0; k < clean.size(); ++k) {
    std::vector<std::string> without = clean;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(k));
    if (without == units) return true;
  }
  return false;
}

// The units equal the clean run's but one, which is the file's error line.
bool OneErrorLine(const std::vector<std::string>& units, const std::vector<std::string>& clean) {
  if (units.size() != clean.size()) return false;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i] == clean[i]) continue;
    ++differing;
    const std::string tail = ",\"error\":\"out of memory\"}\n";
    bool errorLine = units[i].rfind("{\"file\":", 0) == 0 && units[i].size() > tail.size() &&
                     units[i].compare(units[i].size() - tail.size(), tail.size(), tail) == 0;
    if (!errorLine) return false;
  }
  return differing == 1;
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

// What one failed allocation may do to a run, against the clean run: none
// of it, or trouble that one line names: the file it hit, whose output is
// left out (or, in JSON lines, is its error line) while the other files'
// is exactly as without failures; or, before any file was worked on, the
// whole run.
void CheckRun(const View& view, const Run& clean, const Run& run) {
  if (run.status == clean.status && run.out == clean.out && run.err == clean.err) return;
  EXPECT_EQ(run.status, 2) << "not trouble, and not the right output:\n" << run.out << run.err;
  std::vector<std::string> added = NewLines(run.err, clean.err);
  ASSERT_EQ(added.size(), 1u) << run.err;
  if (added[0] == "ptpc: out of memory") {
    EXPECT_EQ(run.out, "") << "a failure outside the files after a file was worked on";
    EXPECT_EQ(run.err, "ptpc: out of memory\n");
    return;
  }
  EXPECT_TRUE(NamesAFile(added[0], view)) << added[0];
  EXPECT_EQ(added[0].substr(added[0].size() - 15), ": out of memory") << added[0];
  std::vector<std::string> units = Units(run.out);
  std::vector<std::string> cleanUnits = Units(clean.out);
  if (view.linePerFile) {
    EXPECT_TRUE(OneErrorLine(units, cleanUnits)) << run.out;
  } else {
    // A file that -q keeps quiet has nothing to leave out.
    EXPECT_TRUE(OneMissing(units, cleanUnits) || units == cleanUnits) << run.out;
  }
}

// Every allocation of a run fails once in turn, the library's included
// (those it absorbs and answers with less than the document holds too).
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
// ipp is not among them: its attributes are nlohmann::json values, whose
// destructor (3.11) allocates to flatten a container, so a failure there
// ends the program from a noexcept function.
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
      {"features text", {"features", broken, caps}, 2, 2, false},
      {"features json", {"features", "--format", "json", caps, caps}, 2, 0, true},
      {"features json, one not loading", {"features", "--format", "json", broken, caps}, 2, 2, true},
      {"features text -H", {"features", "-H", caps}, 1, 0, false},
  };
  for (const View& view : views) SweepAllocations(view);
}

// diff and validate answer with their status, so running out of memory is
// trouble (2) in one line, never an answer, and nothing of the answer is
// written.
TEST(PtpcOutOfMemory, DiffAndValidateEndInTroubleOrTheAnswer) {
  std::string ticket = TestData("ticket-collate-duplex.xml");
  std::string other = TestData("ticket-copies.xml");
  std::string caps = TestData("caps-passcode-parameter.xml");
  std::string media = TestData("caps-media-sizes.xml");
  std::string broken = TestData("not-well-formed.xml");
  struct Answer {
    std::vector<std::string> arguments;
    int cleanStatus;
  };
  const Answer runs[] = {
      {{"diff", "ticket", ticket, other}, 1},
      {{"diff", "--format", "json", "caps", caps, media}, 1},
      {{"diff", "ticket", ticket, broken}, 2},
      {{"validate", ticket, media}, 1},
      {{"validate", "--format", "json", other, caps}, 1},
      {{"validate", "--format", "json", broken, caps}, 2},
  };
  for (const auto& [arguments, cleanStatus] : runs) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1] + " " + arguments.back());
    auto clean = RunFailingAt(arguments, ULONG_MAX);
    ASSERT_EQ(clean.status, cleanStatus) << clean.err;
    for (unsigned long nth = 1; nth <= clean.allocations; ++nth) {
      SCOPED_TRACE("allocation " + std::to_string(nth));
      auto run = RunFailingAt(arguments, nth);
      if (run.status == clean.status && run.out == clean.out && run.err == clean.err) continue;
      EXPECT_EQ(run.status, 2) << run.out << run.err;
      EXPECT_EQ(run.out, "");
      std::vector<std::string> added = NewLines(run.err, clean.err);
      ASSERT_EQ(added.size(), 1u) << run.err;
      EXPECT_NE(added[0].find("out of memory"), std::string::npos) << added[0];
      if (testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
