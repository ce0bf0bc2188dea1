// The fault sweep: every failpoint of the stand-in, at every call it sees
// while a document is read. Its n-th call fails once, or fails with every
// call from the n-th on, for n = 1, 2, ... until a run reads the document
// with no fault fired. Each run must end as the conventions say: the COM
// error of the loading or of the walk reaches the host, a failure inside a
// reader costs only elements of the record and leaves its code as the
// thread's last-error value, nothing else escapes, and no reference, object
// or string is left behind.
#pragma once

#include <QoPTPCParser.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "qo_test_com.h"
#include "qo_test_xml.h"
#include "robustness_support.h"

namespace qo_robust {

// The failures of these calls are raised by the loading or by the walk, and
// so reach the host; every other failpoint is absorbed on the way.
constexpr QoFailOp kRaisedToHost[] = {
    QoFailOp::BstrAlloc,      QoFailOp::VariantCopy, QoFailOp::AnsiConversion,
    QoFailOp::DocSetProperty, QoFailOp::DocLoad,     QoFailOp::NodeHasChildNodes,
    QoFailOp::ListLength,
};

inline bool RaisedToHost(QoFailOp op) {
  return std::find(std::begin(kRaisedToHost), std::end(kRaisedToHost), op) !=
         std::end(kRaisedToHost);
}

// What a failure of each call leaves as the thread's last-error value when
// the read still gives a record.
enum class LastError {
  Untouched,  // unchecked or not raising: nothing is reported
  Injected,   // checked inside a reader or an access operation: the code
  Pointer,    // a missing first child of a value raises E_POINTER
  Either,     // depends on the caller: untouched, or the code that was raised
};

inline LastError LastErrorAfter(QoFailOp op) {
  struct Row {
    QoFailOp op;
    LastError lastError;
  };
  constexpr Row kRows[] = {
      {QoFailOp::MapGetNamedItem, LastError::Injected},
      {QoFailOp::QueryAttribute, LastError::Injected},
      {QoFailOp::NodeHasChildNodes, LastError::Injected},
      {QoFailOp::ListLength, LastError::Injected},
      {QoFailOp::NodeFirstChild, LastError::Pointer},
      {QoFailOp::BstrAlloc, LastError::Either},
      {QoFailOp::VariantCopy, LastError::Either},
      {QoFailOp::AnsiConversion, LastError::Either},
  };
  for (const Row& row : kRows) {
    if (row.op == op) return row.lastError;
  }
  return LastError::Untouched;
}

inline void ExpectLastError(QoFailOp op, HRESULT injected, DWORD lastError) {
  // A failed string allocation is raised as E_OUTOFMEMORY, whatever was injected.
  DWORD raised = static_cast<DWORD>(op == QoFailOp::BstrAlloc ? E_OUTOFMEMORY : injected);
  switch (LastErrorAfter(op)) {
    case LastError::Untouched:
      EXPECT_EQ(lastError, 0u);
      break;
    case LastError::Injected:
      EXPECT_EQ(lastError, raised);
      break;
    case LastError::Pointer:
      EXPECT_EQ(lastError, static_cast<DWORD>(E_POINTER));
      break;
    case LastError::Either:
      EXPECT_TRUE(lastError == 0u || lastError == raised) << std::hex << lastError;
      break;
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
      if (out.raised != S_OK) {
        EXPECT_TRUE(RaisedToHost(c.op)) << "a failure of this call is not the host's";
        HRESULT expected = c.op == QoFailOp::BstrAlloc ? E_OUTOFMEMORY : mode.hr;
        EXPECT_EQ(out.raised, expected);
      } else {
        ASSERT_TRUE(out.record);
        qo_robust::ExpectSubRecord(*out.record, *fullRecord);
        ExpectLastError(c.op, mode.hr, out.lastError);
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
