// The stand-in's failpoints and live counts for the test programs on
// Windows, where the platform's own COM objects cannot be made to fail and
// are not counted. The counts stay at zero; arming a failpoint (or asking
// what one saw) tells the test program's main, which skips the test.
#include <qo_failpoint.h>

#include <atomic>

#include "failpoint_shim.h"

namespace {

std::atomic<void (*)()> standInNeeded{nullptr};

void NeedStandIn() {
  if (auto handler = standInNeeded.load()) handler();
}

}  // namespace

std::atomic<int> qoFailArmedThreads{0};

void QoTestOnStandInNeeded(void (*handler)()) { standInNeeded.store(handler); }

void QoFailArm(QoFailOp, const QoFailure*) { NeedStandIn(); }
bool QoFailArmByName(const char*, const QoFailure*) {
  NeedStandIn();
  return false;
}
void QoFailDisarm(QoFailOp) {}
void QoFailDisarmAll() {}
unsigned long QoFailCalls(QoFailOp) {
  NeedStandIn();
  return 0;
}
unsigned long QoFailFired(QoFailOp) {
  NeedStandIn();
  return 0;
}
const char* QoFailOpName(QoFailOp) { return nullptr; }
long QoLiveObjects() { return 0; }
long QoLiveBstrs() { return 0; }
QoFailResult QoFailEvaluate(QoFailOp) { return {S_OK, false}; }
void QoCountObject(int) {}
void QoCountBstr(int) {}
