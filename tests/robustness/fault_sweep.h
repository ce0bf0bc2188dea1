// The fault sweep: every failpoint of the stand-in, at every call it sees
// while a document is read. Its n-th call fails once, or fails with every
// call from the n-th on, for n = 1, 2, ... until a run reads the document
// with no fault fired. Each run must end as the library's error policy
// (src/xml/error_policy.h) says for that call: a failure reaches the host only
// where its row lets it, one whose only end is the host always does, one
// that costs an element or a value leaves the code its guard caught as the
// thread's last-error value, nothing else escapes, and no reference, object
// or string is left behind.
#pragma once

#include <QoPTPCParser.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "qo_test_com.h"
#include "qo_test_xml.h"
#include "robustness_support.h"
#include "xml/error_policy.h"

namespace qo_robust {

// The expectations come from the library's own table of where each call's
// failure ends.
inline const qoptpc::CallPolicy* PolicyOf(QoFailOp op) {
  const char* name = QoFailOpName(op);
  for (const auto& policy : qoptpc::kCallPolicies) {
    if (name != nullptr && std::strcmp(policy.name, name) == 0) return &policy;
  }
  return nullptr;
}

// What a failure leaves as the thread's last-error value when the read still
// gives a record: the code that a guard caught, or nothing when no guard
// caught it.
inline void ExpectLastError(const qoptpc::CallPolicy& policy, DWORD raised, DWORD lastError) {
  if ((policy.ends & (qoptpc::kCostsElement | qoptpc::kCostsValue)) == 0) {
    EXPECT_EQ(lastError, 0u);
    return;
  }
  // An unchecked call reaches a guard only through the null reference it
  // left, which raises E_POINTER when used.
  DWORD caught = policy.check == qoptpc::Check::Raises ? raised : static_cast<DWORD>(E_POINTER);
  if ((policy.ends & qoptpc::kReadsAsNone) != 0) {
    EXPECT_TRUE(lastError == 0u || lastError == caught) << std::hex << lastError;
  } else {
    EXPECT_EQ(lastError, caught) << std::hex << lastError;
  }
}

// What one read left behind.
template <class Record>
struct Outcome {
  std::unique_ptr<Record> record;
  HRESULT raised = S_OK;
  bool otherException = false;
  unsigned long fired = 0;
  DWORD lastError = 0;
};

template <class Record>
Record* Call(Entry entry, IStream* stream) {
  if constexpr (std::is_same_v<Record, PrintTicketData>) {
    (void)entry;
    return getPrintTicket(stream);
  } else {
    return getPrintCapabilities(stream, entry == Entry::CustomPrinterOnly);
  }
}

template <class Record>
Outcome<Record> ReadUnder(Entry entry, IStream* stream, QoFailOp op, const QoFailure& failure) {
  Outcome<Record> outcome;
  SetLastError(0);
  QoFailArm(op, &failure);
  try {
    outcome.record.reset(Call<Record>(entry, stream));
  } catch (const _com_error& error) {
    outcome.raised = error.Error();
  } catch (...) {
    outcome.otherException = true;
  }
  outcome.fired = QoFailFired(op);
  QoFailDisarmAll();
  outcome.lastError = GetLastError();
  qo_test::ClearErrorInfo();
  return outcome;
}

struct SweepCase {
  const char* label;
  Entry entry;
  std::string (*document)();
  QoFailOp op;
};

inline void PrintTo(const SweepCase& c, std::ostream* out) {
  *out << c.label << '/' << QoFailOpName(c.op);
}

class FaultSweep : public ::testing::TestWithParam<SweepCase> {
 protected:
  void Run() {
    if (GetParam().entry == Entry::Ticket) {
      Sweep<PrintTicketData>();
    } else {
      Sweep<PrintCapabilitiesData>();
    }
  }

 private:
  template <class Record>
  void Sweep();

  qo_test::ComScope com_;
  qo_test::FailpointScope disarm_;
};

// A ceiling far above any document's call count, so that a failpoint that
// never stops firing ends the test instead of hanging it.
inline constexpr unsigned long kMaxCalls = 200000;

template <class Record>
void FaultSweep::Sweep() {
  const SweepCase& c = GetParam();
  const qoptpc::CallPolicy* policy = PolicyOf(c.op);
  ASSERT_NE(policy, nullptr) << "the error policy has no row for this call";
  // A failed string allocation is raised as E_OUTOFMEMORY, whatever was injected.
  const bool allocation = c.op == QoFailOp::BstrAlloc;
  IStreamPtr stream = qo_test::StreamOf(c.document());
  std::unique_ptr<Record> fullRecord(Call<Record>(c.entry, stream));
  std::string full = qo_robust::Dump(*fullRecord);
  const ULONG refs = qo_test::RefCount(stream);
  const qo_test::LiveCounts live;

  struct Mode {
    HRESULT hr;
    bool persistent;
  };
  constexpr Mode kModes[] = {
      {E_FAIL, false}, {E_FAIL, true}, {E_OUTOFMEMORY, false}, {E_OUTOFMEMORY, true}};
  for (const Mode& mode : kModes) {
    unsigned long n = 1;
    for (; n <= kMaxCalls; ++n) {
      SCOPED_TRACE(testing::Message() << "hr " << std::hex << mode.hr << std::dec << " nth " << n
                                      << (mode.persistent ? " and later" : " once"));
      QoFailure failure;
      failure.hr = mode.hr;
      failure.nth = n;
      failure.persistent = mode.persistent;
      // Error information on one of the codes, so that both ways of raising run.
      failure.errorInfo = mode.hr == E_FAIL;
      failure.description = WSTR("injected by the sweep");
      Outcome<Record> out = ReadUnder<Record>(c.entry, stream, c.op, failure);

      ASSERT_FALSE(out.otherException) << "an exception other than _com_error reached the host";
      EXPECT_EQ(qo_test::RefCount(stream), refs) << "stream references";
      live.ExpectUnchanged();
      if (out.lastError != 0) {
        EXPECT_TRUE(out.lastError == static_cast<DWORD>(mode.hr) ||
                    out.lastError == static_cast<DWORD>(E_OUTOFMEMORY) ||
                    out.lastError == static_cast<DWORD>(E_POINTER))
            << "last error " << std::hex << out.lastError;
      }
      if (out.fired == 0) {
        ASSERT_TRUE(out.record) << "a read without a fault failed";
        EXPECT_EQ(qo_robust::Dump(*out.record), full);
        break;
      }
      const HRESULT raised = allocation ? E_OUTOFMEMORY : mode.hr;
      if (out.raised != S_OK) {
        EXPECT_NE(policy->ends & qoptpc::kEndsAtHost, 0)
            << "a failure of this call is not the host's";
        EXPECT_EQ(out.raised, raised);
      } else {
        EXPECT_NE(policy->ends, qoptpc::kEndsAtHost)
            << "a failure of this call must reach the host";
        ASSERT_TRUE(out.record);
        qo_robust::ExpectSubRecord(*out.record, *fullRecord);
        ExpectLastError(*policy, static_cast<DWORD>(raised), out.lastError);
      }
      if (HasFatalFailure() || ::testing::Test::HasFailure()) return;
    }
    EXPECT_LE(n, kMaxCalls) << "the failpoint kept firing";
  }
}

inline std::vector<SweepCase> CasesFor(const char* label, Entry entry, std::string (*document)()) {
  std::vector<SweepCase> cases;
  for (int op = 0; op < static_cast<int>(QoFailOp::Count); ++op) {
    cases.push_back({label, entry, document, static_cast<QoFailOp>(op)});
  }
  return cases;
}

inline std::string CaseName(const ::testing::TestParamInfo<SweepCase>& info) {
  std::string name = std::string(info.param.label) + "_" + QoFailOpName(info.param.op);
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

}  // namespace qo_robust
