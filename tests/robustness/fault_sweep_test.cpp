// The fault sweep over documents small enough for every build: a ticket and
// a capabilities document that reach every reader and step.
#include <QoPTPCParser.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fault_sweep.h"

namespace {

using qo_robust::Entry;
using qo_robust::FaultSweep;
using qo_robust::SweepCase;

TEST_P(FaultSweep, EveryRunEndsAsTheConventionsSay) { Run(); }

std::vector<SweepCase> AllCases() {
  std::vector<SweepCase> cases;
  for (auto batch :
       {qo_robust::CasesFor("ticket", Entry::Ticket, &qo_robust::FullTicket),
        qo_robust::CasesFor("capabilities", Entry::Capabilities, &qo_robust::FullCapabilities),
        qo_robust::CasesFor("custom_printer_only", Entry::CustomPrinterOnly,
                            &qo_robust::FullCapabilities)}) {
    cases.insert(cases.end(), batch.begin(), batch.end());
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllFailpoints, FaultSweep, ::testing::ValuesIn(AllCases()),
                         qo_robust::CaseName);

// The policy names each call once and names no call that the platform does
// not know, so that the sweep holds every failpoint to a row.
TEST(ErrorPolicy, HasOneRowPerPlatformCall) {
  std::set<std::string> calls;
  for (int op = 0; op < static_cast<int>(QoFailOp::Count); ++op) {
    calls.insert(QoFailOpName(static_cast<QoFailOp>(op)));
  }
  std::set<std::string> rows;
  for (const auto& policy : qoptpc::kCallPolicies) {
    EXPECT_TRUE(rows.insert(policy.name).second) << "two rows for " << policy.name;
    EXPECT_NE(policy.ends, 0) << policy.name;
  }
  EXPECT_EQ(rows, calls);
}

// The sweep's documents must reach what they are meant to, or the sweep
// proves little.
TEST(FaultSweepDocuments, ReachEveryReaderAndStep) {
  qo_test::ComScope com;
  std::unique_ptr<PrintTicketData> ticket(
      getPrintTicket(qo_test::StreamOf(qo_robust::FullTicket())));
  EXPECT_EQ(ticket->parameterInits.size(), 2u);
  EXPECT_EQ(ticket->features.size(), 5u);
  EXPECT_EQ(ticket->properties.size(), 1u);
  EXPECT_EQ(ticket->copies, 3);
  EXPECT_EQ(ticket->resolutionY, 1200);
  EXPECT_EQ(ticket->mediaWidth, 210000);
  std::unique_ptr<PrintCapabilitiesData> caps(
      getPrintCapabilities(qo_test::StreamOf(qo_robust::FullCapabilities()), false));
  EXPECT_EQ(caps->parameterDefs.size(), 1u);
  EXPECT_EQ(caps->mediaSizes.size(), 2u);
  EXPECT_EQ(caps->customPrinterVersionOk, 1);
  EXPECT_EQ(qo_test::Text(caps->customLibraryName), WSTR("vendor.dll"));
}

}  // namespace
