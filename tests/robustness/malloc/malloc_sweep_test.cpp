// The n-th allocation at the C allocator fails, once or from then on, for
// n = 1, 2, ... until a read runs with none failing. Each read runs on a
// thread of its own, as a host thread's first call, with the stand-in's
// memory reuse off, so that every allocation of the read is one of the
// sweep's. The outcome is the record, E_OUTOFMEMORY or std::bad_alloc;
// only where the library's rules say so a failure costs more quietly: the
// document's creation yields the defaults, and an access operation inside
// a reader leaves elements out. The process never ends, and once the
// thread has ended nothing of the read is left allocated. A host's own
// allocator for libxml2 serves it through the DOM, and what it refuses
// is out of memory too.
#include <QoPTPCParser.h>
#include <libxml/threads.h>
#include <libxml/xmlmemory.h>
#include <qo_failpoint.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "malloc_fail.h"
#include "qo_test_com.h"
#include "qo_test_xml.h"
#include "robustness_support.h"

namespace {

using qo_robust::Entry;

const bool reuseStopped = (QoStopMemoryReuse(), true);

// A host's own allocator for libxml2, installed before the library's first
// load, as libxml2 asks; armed on a thread, its nth allocation there fails.
__attribute__((tls_model("initial-exec"))) thread_local unsigned long hostFailsAt = 0;
__attribute__((tls_model("initial-exec"))) thread_local unsigned long hostCalls = 0;

bool HostRefuses() { return hostFailsAt != 0 && ++hostCalls == hostFailsAt; }
void* HostMalloc(std::size_t size) { return HostRefuses() ? nullptr : std::malloc(size); }
void* HostRealloc(void* block, std::size_t size) { return HostRefuses() ? nullptr : std::realloc(block, size); }
char* HostStrdup(const char* text) {
  std::size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(HostMalloc(size));
  return copy == nullptr ? nullptr : static_cast<char*>(std::memcpy(copy, text, size));
}
const bool hostAllocator = xmlGcMemSetup(std::free, HostMalloc, HostMalloc, HostRealloc, HostStrdup) == 0;

// How far a read came, told by the calls it made: those of the failpoints
// below, armed never to fire.
enum class Stage { Setting, Creating, Configuring, Loading, Reading };

constexpr QoFailOp kMarks[] = {QoFailOp::CoCreateInstance, QoFailOp::DocPutAsync, QoFailOp::DocLoad,
                               QoFailOp::DocDocumentElement};

Stage Reached() {
  if (QoFailCalls(QoFailOp::DocDocumentElement) > 0) return Stage::Reading;
  if (QoFailCalls(QoFailOp::DocLoad) > 0) return Stage::Loading;
  if (QoFailCalls(QoFailOp::DocPutAsync) > 0) return Stage::Configuring;
  if (QoFailCalls(QoFailOp::CoCreateInstance) > 0) return Stage::Creating;
  return Stage::Setting;
}

// The full read's records, which each starved one is held to.
struct Full {
  std::unique_ptr<PrintTicketData> ticket;
  std::unique_ptr<PrintCapabilitiesData> caps;
};

bool IsSubRecord(const PrintTicketData& got, const PrintTicketData& full) {
  using qo_robust::IsSubsequence;
  return IsSubsequence(got.parameterInits, full.parameterInits) && IsSubsequence(got.features, full.features) &&
         IsSubsequence(got.properties, full.properties);
}

bool IsSubRecord(const PrintCapabilitiesData& got, const PrintCapabilitiesData& full) {
  using qo_robust::IsSubsequence;
  return IsSubsequence(got.parameterDefs, full.parameterDefs) && IsSubsequence(got.features, full.features) &&
         IsSubsequence(got.properties, full.properties) && IsSubsequence(got.mediaSizes, full.mediaSizes);
}

// What a read gave, told on its thread, where its record is also deleted,
// so that what the read left allocated can be counted.
struct Outcome {
  bool record = false;
  bool same = false;       // as the full read's
  bool defaults = false;   // the record's defaults
  bool subRecord = false;  // the full read's with elements left out
  bool badAlloc = false;
  HRESULT raised = S_OK;
  bool otherException = false;
  unsigned long fired = 0;
  Stage stage = Stage::Setting;
  long leftAllocated = 0;
};

template <class Record>
void Judge(std::unique_ptr<Record> got, const Record* full, Outcome& outcome) {
  if (!got) return;
  outcome.record = true;
  std::string text = qo_robust::Dump(*got);
  outcome.same = full == nullptr || text == qo_robust::Dump(*full);
  outcome.defaults = text == qo_robust::Dump(Record{});
  outcome.subRecord = full == nullptr || IsSubRecord(*got, *full);
}

template <class Record>
std::unique_ptr<Record> Starved(Record* (*read)(IStream*, bool), IStream* stream, bool flag, Outcome& outcome) {
  std::unique_ptr<Record> record;
  try {
    record.reset(read(stream, flag));
  } catch (const std::bad_alloc&) {
    outcome.badAlloc = true;
  } catch (const _com_error& error) {
    outcome.raised = error.Error();
  } catch (...) {
    outcome.otherException = true;
  }
  return record;
}

PrintTicketData* ReadTicket(IStream* stream, bool) { return getPrintTicket(stream); }

void ReadOnThread(Entry entry, IStream* stream, unsigned long nth, bool persistent, Full* full,
                  const Full& model, Outcome& outcome) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
  QoFailure never;
  never.nth = ULONG_MAX;
  for (QoFailOp op : kMarks) QoFailArm(op, &never);
  // libxml2 makes its share of a thread's globals with plain malloc at the
  // thread's first use, and recurses without end when every allocation
  // fails from there on: the DOM survives a single failure of it, and the
  // persistent sweep starts on a thread that has its share.
  if (persistent) xmlGetGlobalState();
  std::unique_ptr<PrintTicketData> ticket;
  std::unique_ptr<PrintCapabilitiesData> caps;
  qo_malloc::Arm(nth, persistent);
  if (entry == Entry::Ticket) {
    ticket = Starved(&ReadTicket, stream, false, outcome);
  } else {
    caps = Starved(&getPrintCapabilities, stream, entry == Entry::CustomPrinterOnly, outcome);
  }
  outcome.fired = qo_malloc::Disarm();
  outcome.stage = Reached();
  if (full != nullptr) {
    full->ticket = std::move(ticket);
    full->caps = std::move(caps);
  } else {
    Judge(std::move(ticket), model.ticket.get(), outcome);
    Judge(std::move(caps), model.caps.get(), outcome);
  }
  QoFailDisarmAll();
  SetErrorInfo(0, nullptr);
  CoUninitialize();
}

// With `full`, the read that fails nothing, whose records are kept there.
Outcome Read(Entry entry, IStream* stream, unsigned long nth, bool persistent, const Full& model,
             Full* full = nullptr) {
  Outcome outcome;
  long before = qo_malloc::Live();
  std::thread([&] { ReadOnThread(entry, stream, nth, persistent, full, model, outcome); }).join();
  outcome.leftAllocated = qo_malloc::Live() - before;
  return outcome;
}

// A record that came back although an allocation failed: the record,
// unless the rules let a failure cost more quietly. A document that cannot
// be made yields nothing; an access operation of a reader, or the root
// element asked for after the load, loses elements. A read that stopped
// after the load and before the root element took a failed load for a
// document that did not load.
void ExpectRecordFor(const Outcome& got) {
  if (got.same) return;
  if (got.stage == Stage::Creating) {
    EXPECT_TRUE(got.defaults) << "a document that could not be made gives the defaults";
  } else if (got.stage == Stage::Reading) {
    EXPECT_TRUE(got.subRecord) << "a reader's failure costs elements only";
  } else {
    ADD_FAILURE() << "a failed allocation was taken for success (stage " << static_cast<int>(got.stage)
                  << (got.defaults ? ", the defaults)" : ")");
  }
}

struct Document {
  const char* label;
  Entry entry;
  std::string (*bytes)();
};

void PrintTo(const Document& d, std::ostream* out) { *out << d.label; }

constexpr unsigned long kMaxAllocations = 100000;

class MallocSweep : public ::testing::TestWithParam<Document> {
 protected:
  // libxml2 keeps the last error of the thread that started it in the
  // process, and takes a new thread that reuses its identity for it: that
  // thread is this one, which outlives the sweep.
  static void SetUpTestSuite() {
    qo_test::ComScope com;
    qo_robust::ReadDump(Entry::Ticket, qo_robust::FullTicket());
  }
};

TEST_P(MallocSweep, EveryFailedAllocationIsReportedOrCostsWhatTheRulesSay) {
  const Document& d = GetParam();
  qo_test::ComScope com;
  IStreamPtr stream = qo_test::StreamOf(d.bytes());
  Full full;
  Read(d.entry, stream, kMaxAllocations + 1, false, full, &full);
  ASSERT_TRUE(full.ticket || full.caps);
  const ULONG refs = qo_test::RefCount(stream);
  unsigned long failures = 0;
  for (bool persistent : {false, true}) {
    unsigned long n = 1;
    for (; n <= kMaxAllocations; ++n) {
      SCOPED_TRACE(testing::Message() << "allocation " << n << (persistent ? " and later" : ""));
      Outcome got = Read(d.entry, stream, n, persistent, full);
      ASSERT_FALSE(got.otherException);
      EXPECT_EQ(qo_test::RefCount(stream), refs) << "stream references";
      EXPECT_EQ(got.leftAllocated, 0) << "blocks left allocated";
      if (got.fired == 0) {
        EXPECT_TRUE(got.same);
        break;
      }
      ++failures;
      if (got.record) {
        ExpectRecordFor(got);
      } else if (!got.badAlloc) {
        EXPECT_EQ(got.raised, E_OUTOFMEMORY) << std::hex << got.raised;
      }
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_LE(n, kMaxAllocations);
  }
  EXPECT_GT(failures, 100u) << "the reads allocate through malloc";
}

INSTANTIATE_TEST_SUITE_P(
    Documents, MallocSweep,
    ::testing::Values(Document{"ticket", Entry::Ticket, &qo_robust::FullTicket},
                      Document{"capabilities", Entry::Capabilities, &qo_robust::FullCapabilities}),
    qo_test::ByLabel());

// The DOM passes libxml2's allocations on to the host's allocator, and an
// allocation that the host refuses fails the load as out of memory,
// whatever libxml2 makes of it.
TEST(HostAllocator, ServesLibxml2AndWhatItRefusesIsOutOfMemory) {
  ASSERT_TRUE(hostAllocator);
  qo_test::ComScope com;
  const std::string bytes = qo_robust::FullTicket();
  const std::string full = qo_robust::ReadDump(Entry::Ticket, bytes);
  IStreamPtr stream = qo_test::StreamOf(bytes);
  unsigned long n = 1;
  for (; n <= kMaxAllocations; ++n) {
    SCOPED_TRACE(testing::Message() << "libxml2's allocation " << n);
    std::string got;
    HRESULT raised = S_OK;
    bool refused = false;
    std::thread([&] {
      qo_test::ComScope threadCom;
      hostFailsAt = n;
      hostCalls = 0;
      try {
        got = qo_robust::ReadDump(Entry::Ticket, stream);
      } catch (const _com_error& error) {
        raised = error.Error();
      }
      refused = hostCalls >= n;
      hostFailsAt = 0;
    }).join();
    if (!refused) {
      EXPECT_EQ(got, full);
      break;
    }
    if (raised != S_OK) {
      EXPECT_EQ(raised, E_OUTOFMEMORY) << std::hex << raised;
    } else {
      EXPECT_EQ(got, full) << "a refused allocation was taken for success";
    }
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(n, 10u) << "libxml2 allocates through the host's allocator";
}

}  // namespace
