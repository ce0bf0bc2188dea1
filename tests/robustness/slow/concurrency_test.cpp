// Sixteen threads, each with its own COM apartment membership and its own
// streams, read a mix of documents through both entry points at the same
// time; every record must equal the one read on a single thread. Built with
// the tsan preset, this is the data-race check of the library and of the
// stand-in. A second run has half of the threads fail platform calls while
// the other half read: failpoints belong to the thread that arms them.
#include <QoPTPCParser.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qo_test_com.h"
#include "qo_test_xml.h"
#include "robustness_support.h"

namespace {

using qo_robust::Entry;

struct Read {
  Entry entry;
  std::string bytes;
  std::string expected;  // the record read on the test's own thread
};

std::vector<Read> Mix() {
  std::vector<std::string> documents = {qo_robust::FullTicket(), qo_robust::FullCapabilities()};
  for (const char* path :
       {QO_EXAMPLES_DIR "/print-ticket.xml", QO_EXAMPLES_DIR "/print-capabilities.xml",
        QO_TEST_DATA_DIR "/caps-custom-printer.xml",
        QO_TEST_DATA_DIR "/ticket-job-settings.xml"}) {
    if (std::filesystem::exists(path)) documents.push_back(qo_test::ReadFile(path));
  }
  std::vector<Read> mix;
  for (const std::string& bytes : documents) {
    for (Entry entry : {Entry::Ticket, Entry::Capabilities, Entry::CustomPrinterOnly}) {
      mix.push_back({entry, bytes, qo_robust::ReadDump(entry, bytes)});
    }
  }
  return mix;
}

// The number of calls each thread makes; an environment variable may lower
// it for a quick local run.
unsigned long CallsPerThread() {
  const char* text = std::getenv("QO_CONCURRENCY_CALLS");
  return text != nullptr ? std::strtoul(text, nullptr, 10) : 10000;
}

// Reads the row and swallows what a failing call lets reach the host.
void ReadUnderFailure(const Read& read, IStream* stream, unsigned long call) {
  QoFailure failure;
  failure.nth = 1 + call % 5;
  failure.persistent = call % 2 == 1;
  failure.errorInfo = call % 3 == 0;
  failure.description = WSTR("injected on this thread");
  QoFailOp op = static_cast<QoFailOp>(call % static_cast<unsigned long>(QoFailOp::Count));
  QoFailArm(op, &failure);
  try {
    qo_robust::ReadDump(read.entry, stream);
  } catch (const _com_error&) {
  }
  QoFailDisarmAll();
}

// Runs kThreads threads over the mix; with `failingHalf` the odd ones read
// under failpoints and only the even ones are compared.
void RunThreads(const std::vector<Read>& mix, bool failingHalf) {
  constexpr int kThreads = 16;
  const unsigned long calls = CallsPerThread();
  const qo_test::LiveCounts live;
  std::atomic<unsigned long> mismatches{0};
  std::atomic<unsigned long> compared{0};
  std::vector<std::string> firstMismatch(kThreads);

  auto work = [&](int index) {
    qo_test::ComScope threadCom;
    bool failing = failingHalf && index % 2 == 1;
    std::vector<IStreamPtr> streams;
    for (const Read& read : mix) streams.push_back(qo_test::StreamOf(read.bytes));
    for (unsigned long call = 0; call < calls; ++call) {
      // Each thread walks the mix from its own starting point, so that
      // different documents and entry points run side by side.
      std::size_t row = (call + static_cast<std::size_t>(index) * 7) % mix.size();
      if (failing) {
        ReadUnderFailure(mix[row], streams[row], call);
        continue;
      }
      std::string got = qo_robust::ReadDump(mix[row].entry, streams[row]);
      if (got != mix[row].expected && mismatches++ == 0) firstMismatch[index] = got;
      ++compared;
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(work, i);
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(compared.load(), calls * (failingHalf ? kThreads / 2 : kThreads));
  EXPECT_EQ(mismatches.load(), 0u);
  for (const std::string& text : firstMismatch) {
    if (!text.empty()) ADD_FAILURE() << "a record read concurrently:\n" << text;
  }
  // The failing threads' error information went with their COM uninitialisation.
  live.ExpectUnchanged();
}

TEST(Concurrency, SixteenThreadsReadWhatOneThreadReads) {
  qo_test::ComScope com;
  RunThreads(Mix(), false);
}

TEST(Concurrency, FailpointsOnSomeThreadsLeaveTheOthersAlone) {
  qo_test::ComScope com;
  RunThreads(Mix(), true);
}

}  // namespace
