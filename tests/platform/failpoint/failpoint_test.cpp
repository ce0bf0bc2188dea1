/*
 * Checks two ways of making calls fail on purpose: failpoints, which stand for one operation each,
 * and an injector that makes operator new throw. A test arms a plan, makes a known number of
 * calls, then compares the outcomes and the counters with that plan. Failpoints act on the thread
 * that armed them, so arming, calling and counting share a thread. An armed plan outlasts the call
 * it fails, so it must be disarmed before unrelated code runs.
 */
#include <oleauto.h>
#include <qo_alloc_fail.h>
#include <qo_failpoint.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qo_test_com.h"

namespace {

// Each BSTR allocation probes the BstrAlloc failpoint once.
bool AllocationSucceeds() {
  BSTR value = SysAllocString(WSTR("x"));
  // SysFreeString accepts null, so a failed allocation needs no branch.
  SysFreeString(value);
  return value != nullptr;
}

// One plan and what it should do: nth counts from 1, and persistent extends the failure to the
// calls after it.
struct ScheduleCase {
  const char* label;
  unsigned long nth;
  bool persistent;
  std::vector<bool> outcomes;  // success of calls 1, 2, ...
};

TEST(Failpoint, FiresOnTheNthCallOrFromItOn) {
  const ScheduleCase cases[] = {
      {"first call only", 1, false, {false, true, true}},
      {"third call only", 3, false, {true, true, false, true}},
      {"every call from the second", 2, true, {true, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    qo_test::FailpointScope disarm;
    QoFailure fail;
    fail.nth = c.nth;
    fail.persistent = c.persistent;
    QoFailArm(QoFailOp::BstrAlloc, &fail);
    unsigned long failures = 0;
    for (bool expected : c.outcomes) {
      EXPECT_EQ(AllocationSucceeds(), expected);
      failures += expected ? 0 : 1;
    }
    // Calls that were let through are counted too: "third call only" ends with four calls and one
    // failure.
    EXPECT_EQ(QoFailCalls(QoFailOp::BstrAlloc), c.outcomes.size());
    EXPECT_EQ(QoFailFired(QoFailOp::BstrAlloc), failures);
  }
  EXPECT_TRUE(AllocationSucceeds());
}

TEST(Failpoint, IsArmedForItsThreadOnly) {
  qo_test::FailpointScope disarm;
  QoFailure fail;
  fail.persistent = true;
  QoFailArm(QoFailOp::BstrAlloc, &fail);
  bool otherThread = false;
  // Joined before the checks, so otherThread is complete when it is read.
  std::thread([&] { otherThread = AllocationSucceeds(); }).join();
  EXPECT_TRUE(otherThread);
  EXPECT_FALSE(AllocationSucceeds());
  QoFailDisarm(QoFailOp::BstrAlloc);
  EXPECT_TRUE(AllocationSucceeds());
  EXPECT_EQ(qoFailArmedThreads.load(), 0);
}

TEST(Failpoint, ArmsByNameAndPostsTheDescriptionWhenAsked) {
  qo_test::FailpointScope disarm;
  EXPECT_FALSE(QoFailArmByName("no such operation", nullptr));
  // Walks the values below Count, so an operation added without a name fails here.
  for (int i = 0; i < static_cast<int>(QoFailOp::Count); ++i) {
    ASSERT_NE(QoFailOpName(static_cast<QoFailOp>(i)), nullptr);
  }
  EXPECT_EQ(QoFailOpName(QoFailOp::Count), nullptr);
  QoFailure fail;
  fail.hr = E_OUTOFMEMORY;
  fail.errorInfo = true;
  fail.description = WSTR("no memory here");
  ASSERT_TRUE(QoFailArmByName("IXMLDOMNode::hasChildNodes", &fail));
  // The failpoint is probed directly, without a node. It posts the error info for this thread, and
  // the reference fetched below has to be released here.
  QoFailResult result = QoFailPoint(QoFailOp::NodeHasChildNodes);
  EXPECT_EQ(result.hr, E_OUTOFMEMORY);
  EXPECT_TRUE(result.errorInfo);
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  BSTR description = nullptr;
  info->GetDescription(&description);
  EXPECT_EQ(std::u16string(description), u"no memory here");
  SysFreeString(description);
  info->Release();
}

// Whether allocating throws; nothing else allocates while the injector is
// armed, since the test framework allocates too.
bool Throws(void (*allocate)()) {
  try {
    allocate();
    return false;
  } catch (const std::bad_alloc&) {
    return true;
  }
}

// Kept in volatile places so that the compiler cannot drop the allocations
// (clang elides a string that nothing reads).
int* volatile allocated = nullptr;
std::string* volatile allocatedString = nullptr;
void AllocateInt() {
  allocated = new int(1);
  delete allocated;
}
void AllocateString() {
  // Needs two allocations, the string object and its 100 characters, which are too many to be
  // stored inline.
  allocatedString = new std::string(100, 'x');
  delete allocatedString;
}

// Outcomes and counters go into locals and are checked only after the disarm, because a check may
// allocate and so disturb the count or throw. The first plan's counters are read before the second
// one is armed.
TEST(AllocFail, MakesTheNthAllocationThrow) {
  QoAllocFailArm(2, false);
  bool first = Throws(&AllocateInt);
  bool second = Throws(&AllocateInt);
  bool third = Throws(&AllocateInt);
  unsigned long calls = QoAllocFailCalls();
  unsigned long fired = QoAllocFailFired();
  QoAllocFailArm(1, true);
  bool persistentString = Throws(&AllocateString);
  // The nothrow form reports the injected failure as null instead of throwing.
  int* nothrow = new (std::nothrow) int(4);
  bool persistentAgain = Throws(&AllocateInt);
  QoAllocFailDisarm();
  bool afterDisarm = Throws(&AllocateString);

  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  EXPECT_FALSE(third);
  EXPECT_EQ(calls, 3u);
  EXPECT_EQ(fired, 1u);
  EXPECT_TRUE(persistentString);
  EXPECT_EQ(nothrow, nullptr);
  EXPECT_TRUE(persistentAgain);
  EXPECT_FALSE(afterDisarm);
}

}  // namespace
