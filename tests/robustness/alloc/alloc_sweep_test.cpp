// The n-th allocation of a read throws std::bad_alloc, once or from then on,
// for n = 1, 2, ... until a read runs with no allocation failing. The
// exception (or the COM error that a failed string allocation becomes)
// reaches the host, or the access operations absorb it and the record lacks
// elements; either way nothing is left allocated or referenced.
#include <QoPTPCParser.h>
#include <qo_alloc_fail.h>

#include <memory>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "qo_test_com.h"
#include "qo_test_xml.h"
#include "robustness_support.h"

namespace {

using qo_robust::Entry;

// What one read produced. A read that returns fills the record of its entry point; one that throws
// leaves both records empty and marks the kind of exception.
struct Outcome {
  std::unique_ptr<PrintTicketData> ticket;
  std::unique_ptr<PrintCapabilitiesData> caps;
  bool badAlloc = false;
  HRESULT raised = S_OK;
  bool otherException = false;
  unsigned long fired = 0;
};

// Bounds the sweep, so that a read whose failures never stop firing ends in a test failure and not
// in an endless loop.
constexpr unsigned long kMaxAllocations = 200000;

// Keeps the failure armed only around the read, so the allocations of the test itself are neither
// counted nor refused.
Outcome ReadStarved(Entry entry, IStream* stream, unsigned long nth, bool persistent) {
  Outcome outcome;
  QoAllocFailArm(nth, persistent);
  try {
    if (entry == Entry::Ticket) {
      outcome.ticket.reset(getPrintTicket(stream));
    } else {
      outcome.caps.reset(getPrintCapabilities(stream, entry == Entry::CustomPrinterOnly));
    }
  } catch (const std::bad_alloc&) {
    // The failure is still armed here, and a persistent one would refuse any allocation. The
    // handlers therefore store plain values only.
    outcome.badAlloc = true;
  } catch (const _com_error& error) {
    outcome.raised = error.Error();
  } catch (...) {
    outcome.otherException = true;
  }
  outcome.fired = QoAllocFailFired();
  QoAllocFailDisarm();
  return outcome;
}

// The caller must have made sure that `full` holds a record: with neither present, both checks
// would pass and the dump would follow a null pointer.
void ExpectSame(const Outcome& got, const Outcome& full) {
  ASSERT_EQ(static_cast<bool>(got.ticket), static_cast<bool>(full.ticket));
  ASSERT_EQ(static_cast<bool>(got.caps), static_cast<bool>(full.caps));
  std::string gotText = got.ticket ? qo_robust::Dump(*got.ticket) : qo_robust::Dump(*got.caps);
  std::string fullText = full.ticket ? qo_robust::Dump(*full.ticket) : qo_robust::Dump(*full.caps);
  EXPECT_EQ(gotText, fullText);
}

struct Document {
  const char* label;
  Entry entry;
  std::string (*bytes)();
};

void PrintTo(const Document& d, std::ostream* out) { *out << d.label; }

class AllocSweep : public ::testing::TestWithParam<Document> {
 protected:
  qo_test::ComScope com_;
};

TEST_P(AllocSweep, EveryFailedAllocationReachesTheHostOrCostsOnlyElements) {
  const Document& d = GetParam();
  IStreamPtr stream = qo_test::StreamOf(d.bytes());
  // The failing allocation lies beyond the sweep's limit, so this read serves as the complete
  // reference.
  const Outcome full = ReadStarved(d.entry, stream, kMaxAllocations + 1, false);
  ASSERT_TRUE(full.ticket || full.caps);
  // The baselines come after the complete read, so what its record holds does not count as a leak.
  const ULONG refs = qo_test::RefCount(stream);
  const qo_test::LiveCounts live;
  unsigned long failures = 0;
  for (bool persistent : {false, true}) {
    unsigned long n = 1;
    for (; n <= kMaxAllocations; ++n) {
      SCOPED_TRACE(testing::Message() << "allocation " << n << (persistent ? " and later" : ""));
      Outcome out = ReadStarved(d.entry, stream, n, persistent);
      ASSERT_FALSE(out.otherException);
      EXPECT_EQ(qo_test::RefCount(stream), refs) << "stream references";
      // Error information left on the thread by a COM error would otherwise distort the live
      // count.
      qo_test::ClearErrorInfo();
      live.ExpectUnchanged();
      // The read ended before its n-th allocation. One that allocates 500 times gets here at n =
      // 501, having failed at each earlier point.
      if (out.fired == 0) {
        ExpectSame(out, full);
        break;
      }
      ++failures;
      // A record returned despite a failure may lack elements but must otherwise agree with the
      // full one. Without a record, the read must have thrown bad_alloc or a COM error carrying
      // E_OUTOFMEMORY.
      if (out.ticket) {
        qo_robust::ExpectSubRecord(*out.ticket, *full.ticket);
      } else if (out.caps) {
        qo_robust::ExpectSubRecord(*out.caps, *full.caps);
      } else if (!out.badAlloc) {
        EXPECT_EQ(out.raised, E_OUTOFMEMORY) << std::hex << out.raised;
      }
      if (::testing::Test::HasFailure()) return;
    }
    // Leaving the loop without the break makes n one more than the limit.
    EXPECT_LE(n, kMaxAllocations);
  }
  // Guards against a sweep that passes because hardly any allocation was ever made to fail.
  EXPECT_GT(failures, 10u) << "the reads allocate through operator new";
}

INSTANTIATE_TEST_SUITE_P(
    Documents, AllocSweep,
    ::testing::Values(
        Document{"ticket", Entry::Ticket, &qo_robust::FullTicket},
        Document{"capabilities", Entry::Capabilities, &qo_robust::FullCapabilities},
        Document{"custom_printer_only", Entry::CustomPrinterOnly, &qo_robust::FullCapabilities},
        Document{"example_ticket", Entry::Ticket, &qo_robust::ExampleTicket},
        Document{"example_capabilities", Entry::Capabilities, &qo_robust::ExampleCapabilities}),
    qo_test::ByLabel());

}  // namespace
