// Running out of memory at the C allocator in a run of ptpc: the n-th
// allocation of the run fails, once or from then on, for n = 1, 2, ...
// until a run needs no more, with the stand-in's memory reuse off so that
// each of its allocations is one of the sweep's. BSTRs, task memory and
// libxml2's blocks fail here too, which no new handler sees and the
// library's readers may absorb. Each run ends with the whole right output,
// or in trouble (status 2) with nothing of the document on standard output
// but, in JSON lines, its error line; it never ends the process, and it
// leaves nothing allocated.
#include <libxml/threads.h>
#include <qo_failpoint.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "malloc_fail.h"
#include "ptpc_in_process.h"
#include "qo_test_files.h"

namespace {

using qo_test::Example;
using qo_test::Run;

const bool reuseStopped = (QoStopMemoryReuse(), true);

struct Command {
  const char* label;
  std::vector<std::string> arguments;
  int cleanStatus;
  bool errorLine;  // in trouble, standard output holds the file's JSON error line
};

// The run with the nth allocation failing, once or from then on;
// `allocations` of the run is the failures answered.
Run RunStarved(const std::vector<std::string>& arguments, unsigned long nth, bool persistent) {
  return qo_test::RunInProcess(
      arguments,
      [&] {
        // libxml2 makes a thread's share of its globals with plain malloc
        // and recurses without end when every allocation fails from there
        // on (the DOM survives a single failure of it): the persistent
        // sweep starts on a thread that has its share.
        if (persistent) xmlGetGlobalState();
        qo_malloc::Arm(nth, persistent);
      },
      [] { return qo_malloc::Disarm(); });
}

std::string ErrorLine(const std::string& file) {
  return "{\"file\":\"" + file + "\",\"error\":\"out of memory\"}\n";
}

void CheckStarved(const Command& command, const Run& clean, const Run& run) {
  if (run.status == clean.status && run.out == clean.out) {
    EXPECT_EQ(run.err, clean.err);
    return;
  }
  EXPECT_EQ(run.status, 2) << "not trouble, and not the right output:\n" << run.out << run.err;
  EXPECT_EQ(run.out, command.errorLine && !run.out.empty() ? ErrorLine(command.arguments.back()) : "")
      << "a part of the document's output";
  const std::string tail = ": out of memory\n";
  bool oneLine = run.err.find('\n') + 1 == run.err.size();
  EXPECT_TRUE(oneLine && run.err.ends_with(tail)) << run.err;
}

// One starved run, judged on its own thread, which ends with everything
// that the thread keeps between documents (libxml2's parser and last error,
// the stand-in's caches): whatever is left allocated then was lost. True
// when an allocation failed.
bool Starve(const Command& command, const Run& clean, unsigned long nth, bool persistent) {
  bool failed = false;
  long before = qo_malloc::Live();
  std::thread([&] {
    SCOPED_TRACE(std::string(command.label) + ", allocation " + std::to_string(nth) +
                 (persistent ? " and later" : ""));
    Run run = RunStarved(command.arguments, nth, persistent);
    failed = run.allocations != 0;
    if (failed) {
      CheckStarved(command, clean, run);
    } else {
      EXPECT_EQ(run.out, clean.out);
    }
  }).join();
  // A failure that the thread reported holds memory of its own.
  if (testing::Test::HasFailure()) return failed;
  EXPECT_EQ(qo_malloc::Live() - before, 0)
      << "blocks left allocated, allocation " << nth << (persistent ? " and later" : "");
  return failed;
}

void Sweep(const Command& command) {
  SCOPED_TRACE(command.label);
  Run clean;
  std::thread([&] { clean = RunStarved(command.arguments, ULONG_MAX, false); }).join();
  ASSERT_EQ(clean.status, command.cleanStatus) << clean.err;
  unsigned long failed = 0;
  for (bool persistent : {false, true}) {
    for (unsigned long n = 1; Starve(command, clean, n, persistent); ++n) {
      ++failed;
      if (testing::Test::HasFailure()) return;  // one failing allocation tells enough
    }
  }
  EXPECT_GT(failed, 100u) << "the runs allocate through malloc";
}

class PtpcMallocSweep : public testing::TestWithParam<Command> {
 protected:
  // libxml2 keeps the state of the thread that started it in the process,
  // and takes a new thread that reuses that thread's identity for it: that
  // thread is this one, which outlives the sweep.
  static void SetUpTestSuite() {
    qo_test::RunInProcess({"check", Example("print-ticket.xml")}, [] {}, [] { return 0ul; });
  }
};

TEST_P(PtpcMallocSweep, EndsInTheWholeOutputOrInTrouble) { Sweep(GetParam()); }

const std::string ticket = Example("print-ticket.xml");
const std::string held = Example("print-ticket-held.xml");
const std::string caps = Example("print-capabilities.xml");

const Command kCommands[] = {
    {"ticket_json", {"ticket", ticket}, 0, false},
    {"ticket_text", {"ticket", "--format", "text", ticket}, 0, false},
    {"caps_json_H", {"caps", "-H", caps}, 0, true},
    {"caps_text_H", {"caps", "--format", "text", "-H", caps}, 0, false},
    {"custom_printer", {"caps", "--custom-printer-only", caps}, 0, false},
    {"features_text", {"features", caps}, 0, false},
    {"features_json", {"features", "--format", "json", caps}, 0, true},
    {"diff_text", {"diff", "ticket", ticket, held}, 1, false},
    {"diff_json", {"diff", "--format", "json", "ticket", ticket, held}, 1, false},
    // The bundled ticket suits its printer; the held one has findings to write.
    {"validate_text", {"validate", held, caps}, 1, false},
    {"validate_json", {"validate", "--format", "json", held, caps}, 1, false},
    {"check", {"check", caps}, 0, false},
};

void PrintTo(const Command& command, std::ostream* out) { *out << command.label; }

INSTANTIATE_TEST_SUITE_P(Commands, PtpcMallocSweep, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<Command>& info) { return info.param.label; });

}  // namespace
