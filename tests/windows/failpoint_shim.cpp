// The failpoints of the test programs on Windows: armed per thread, as the
// stand-in's are, and the live count of the DOM wrappers.
#include "failpoint_shim.h"

#include <oleauto.h>

#include <array>
#include <cstring>
#include <string>

// Counts threads that have something armed, not armed operations: a thread that arms three adds
// one.
std::atomic<int> qoFailArmedThreads{0};

namespace {

constexpr std::size_t kOpCount = static_cast<std::size_t>(QoFailOp::Count);

// The stand-in's names, so that a test names an operation alike on both.
#define QO_FAILPOINT_NAME(op, name, check, ends) name,
// Indexed by the value of QoFailOp, so the list must keep the enumeration's order.
constexpr std::array<const char*, kOpCount> kOpNames = {QO_FAILPOINT_OPS(QO_FAILPOINT_NAME)};
#undef QO_FAILPOINT_NAME

// The description is a copy of its own, since the failure holds only the caller's pointer.
struct Armed {
  bool armed = false;
  QoFailure failure;
  std::wstring description;
  unsigned long calls = 0;
  unsigned long fired = 0;
};

// armedCount equals the number of armed entries in ops, and the thread is part of
// qoFailArmedThreads exactly while it is above zero. A copy would subtract the same thread twice
// on destruction, hence no copying.
struct ThreadFailpoints {
  std::array<Armed, kOpCount> ops;
  int armedCount = 0;
  ThreadFailpoints() = default;
  ThreadFailpoints(const ThreadFailpoints&) = delete;
  ThreadFailpoints& operator=(const ThreadFailpoints&) = delete;
  // A thread that ends with something still armed takes itself out of the global count.
  ~ThreadFailpoints() {
    if (armedCount > 0) qoFailArmedThreads.fetch_sub(1, std::memory_order_relaxed);
  }
  // Does nothing for an entry already disarmed, so the counts cannot drop twice. calls and fired
  // stay readable until the next arming.
  void Disarm(Armed& op) {
    if (!op.armed) return;
    op.armed = false;
    if (--armedCount == 0) qoFailArmedThreads.fetch_sub(1, std::memory_order_relaxed);
  }
};
thread_local ThreadFailpoints failpoints;

std::atomic<long> liveObjects{0};

bool InRange(QoFailOp op) { return op >= QoFailOp{} && op < QoFailOp::Count; }

Armed& Slot(QoFailOp op) { return failpoints.ops[static_cast<std::size_t>(op)]; }

// SetErrorInfo takes a reference of its own, so both local ones are released.
void PostErrorInfo(const std::wstring& description) {
  ICreateErrorInfo* create = nullptr;
  if (FAILED(CreateErrorInfo(&create))) return;
  create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info);
    info->Release();
  }
  create->Release();
}

}  // namespace

void QoFailArm(QoFailOp op, const QoFailure* failure) {
  if (!InRange(op) || failure == nullptr) return;
  Armed& slot = Slot(op);
  // Arming an armed operation again replaces its failure and restarts its counts, but must not
  // raise armedCount; the short circuit sees to that.
  if (!slot.armed && failpoints.armedCount++ == 0) {
    qoFailArmedThreads.fetch_add(1, std::memory_order_relaxed);
  }
  slot.armed = true;
  slot.failure = *failure;
  slot.description = failure->description == nullptr ? L"" : failure->description;
  slot.calls = 0;
  slot.fired = 0;
}

bool QoFailArmByName(const char* name, const QoFailure* failure) {
  if (name == nullptr) return false;
  for (std::size_t i = 0; i < kOpCount; ++i) {
    if (std::strcmp(kOpNames[i], name) == 0) {
      QoFailArm(static_cast<QoFailOp>(i), failure);
      return true;
    }
  }
  return false;
}

void QoFailDisarm(QoFailOp op) {
  if (InRange(op)) failpoints.Disarm(Slot(op));
}

void QoFailDisarmAll() {
  for (Armed& op : failpoints.ops) failpoints.Disarm(op);
}

// Covers the calling thread alone, and only calls made while the operation was armed.
unsigned long QoFailCalls(QoFailOp op) { return InRange(op) ? Slot(op).calls : 0; }

unsigned long QoFailFired(QoFailOp op) { return InRange(op) ? Slot(op).fired : 0; }

const char* QoFailOpName(QoFailOp op) {
  return InRange(op) ? kOpNames[static_cast<std::size_t>(op)] : nullptr;
}

QoFailResult QoFailEvaluate(QoFailOp op) {
  if (!InRange(op) || failpoints.armedCount == 0) return {S_OK, false};
  Armed& slot = Slot(op);
  if (!slot.armed) return {S_OK, false};
  unsigned long call = ++slot.calls;
  // With nth 3, calls 1 and 2 pass and call 3 fails; call 4 and later fail only if the failure is
  // persistent.
  bool fires = call == slot.failure.nth || (slot.failure.persistent && call > slot.failure.nth);
  if (!fires) return {S_OK, false};
  ++slot.fired;
  // Posted before returning, so that the caller finds the error object already set on its thread.
  if (slot.failure.errorInfo) PostErrorInfo(slot.description);
  return {slot.failure.hr, slot.failure.errorInfo};
}

void QoCountObject(int delta) { liveObjects.fetch_add(delta, std::memory_order_relaxed); }
void QoCountBstr(int) {}

long QoLiveObjects() { return liveObjects.load(std::memory_order_relaxed); }
long QoLiveBstrs() { return 0; }
