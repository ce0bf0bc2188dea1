// The fault sweep over the two example documents, which hold many more
// elements than the small sweep documents and so many more calls.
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
       {qo_robust::CasesFor("example_ticket", Entry::Ticket, &qo_robust::ExampleTicket),
        qo_robust::CasesFor("example_capabilities", Entry::Capabilities,
                            &qo_robust::ExampleCapabilities)}) {
    cases.insert(cases.end(), batch.begin(), batch.end());
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Examples, FaultSweep, ::testing::ValuesIn(AllCases()),
                         qo_robust::CaseName);

}  // namespace
