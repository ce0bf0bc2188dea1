// Failpoints armed per thread, and the live counts of objects and BSTRs.
#include <oleauto.h>
#include <qo_failpoint.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

std::atomic<int> qoFailArmedThreads{0};
std::atomic<bool> qoLiveCounting{false};

namespace {

constexpr std::size_t kOpCount = static_cast<std::size_t>(QoFailOp::Count);

#define QO_FAILPOINT_NAME(op, name, check, ends) name,
constexpr std::array<const char*, kOpCount> kOpNames = {QO_FAILPOINT_OPS(QO_FAILPOINT_NAME)};
#undef QO_FAILPOINT_NAME

struct Armed {
  bool armed = false;
  QoFailure failure;
  std::u16string description;
  unsigned long calls = 0;
  unsigned long fired = 0;
};

// The failpoints of one thread; the global count of threads with at least
// one armed failpoint lets disarmed calls skip the thread-local lookup.
struct ThreadFailpoints {
  std::array<Armed, kOpCount> ops;
  int armedCount = 0;
  ThreadFailpoints() = default;
  ThreadFailpoints(const ThreadFailpoints&) = delete;
  ThreadFailpoints& operator=(const ThreadFailpoints&) = delete;
  ~ThreadFailpoints() {
    if (armedCount > 0) qoFailArmedThreads.fetch_sub(1, std::memory_order_relaxed);
  }
  void Disarm(Armed& op) {
    if (!op.armed) return;
    op.armed = false;
    if (--armedCount == 0) qoFailArmedThreads.fetch_sub(1, std::memory_order_relaxed);
  }
};
// On the heap, made when the thread first arms one: the module's block of
// thread-local storage must stay small, since a process that loads the
// stand-in late (a Python extension's dlopen) has little static TLS left
// for the initial-exec variables that keep the hot paths fast.
thread_local std::unique_ptr<ThreadFailpoints> failpointsOfThread;

ThreadFailpoints& Failpoints() {
  if (!failpointsOfThread) failpointsOfThread = std::make_unique<ThreadFailpoints>();
  return *failpointsOfThread;
}

bool InRange(QoFailOp op) { return op >= QoFailOp{} && op < QoFailOp::Count; }

void PostErrorInfo(const std::u16string& description) {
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

// Each thread counts in a block of its own that only it writes, so that
// counting is a plain add rather than a locked one; a total is the sum of
// the blocks of the live threads and of what the threads that ended left.
struct ThreadCounts {
  std::atomic<long> objects{0};
  std::atomic<long> bstrs{0};
  ThreadCounts* previous = nullptr;
  ThreadCounts* next = nullptr;
};

// Trivially destructible, so that threads ending during the process's exit
// still find them.
std::mutex registryMutex;
ThreadCounts* registry = nullptr;
ThreadCounts retired;

void Enlist(ThreadCounts& counts) {
  std::lock_guard<std::mutex> lock(registryMutex);
  counts.next = registry;
  if (registry != nullptr) registry->previous = &counts;
  registry = &counts;
}

void Retire(ThreadCounts& counts) {
  std::lock_guard<std::mutex> lock(registryMutex);
  retired.objects.fetch_add(counts.objects.load(std::memory_order_relaxed),
                            std::memory_order_relaxed);
  retired.bstrs.fetch_add(counts.bstrs.load(std::memory_order_relaxed),
                          std::memory_order_relaxed);
  if (counts.previous != nullptr) counts.previous->next = counts.next;
  if (counts.next != nullptr) counts.next->previous = counts.previous;
  if (registry == &counts) registry = counts.next;
}

// Constant-initialised and in the initial-exec model, so that counting costs
// no call into the dynamic loader's thread-local lookup.
__attribute__((tls_model("initial-exec"))) thread_local ThreadCounts* myCounts = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local bool myCountsEnded = false;

// Owns the thread's block from its first count to the thread's end.
struct ThreadCountsOwner {
  ThreadCounts counts;
  ThreadCountsOwner() { Enlist(counts); }
  ThreadCountsOwner(const ThreadCountsOwner&) = delete;
  ThreadCountsOwner& operator=(const ThreadCountsOwner&) = delete;
  ~ThreadCountsOwner() {
    myCounts = nullptr;
    myCountsEnded = true;
    Retire(counts);
  }
};

using Counter = std::atomic<long> ThreadCounts::*;

// The first count of a thread, or one made by a thread-local destructor that
// runs after the block's owner went away: the latter goes to the retired
// total directly.
__attribute__((noinline)) void CountSlowly(Counter counter, int delta) {
  if (!myCountsEnded) {
    thread_local ThreadCountsOwner owner;
    myCounts = &owner.counts;
    (owner.counts.*counter).fetch_add(delta, std::memory_order_relaxed);
    return;
  }
  (retired.*counter).fetch_add(delta, std::memory_order_relaxed);
}

void Count(Counter counter, int delta) {
  ThreadCounts* mine = myCounts;
  if (__builtin_expect(mine == nullptr, 0)) return CountSlowly(counter, delta);
  std::atomic<long>& value = mine->*counter;
  value.store(value.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

long Total(Counter counter) {
  std::lock_guard<std::mutex> lock(registryMutex);
  long total = (retired.*counter).load(std::memory_order_relaxed);
  for (ThreadCounts* counts = registry; counts != nullptr; counts = counts->next) {
    total += (counts->*counter).load(std::memory_order_relaxed);
  }
  return total;
}

}  // namespace

void QoFailArm(QoFailOp op, const QoFailure* failure) {
  if (!InRange(op) || failure == nullptr) return;
  ThreadFailpoints& failpoints = Failpoints();
  Armed& slot = failpoints.ops[static_cast<std::size_t>(op)];
  if (!slot.armed && failpoints.armedCount++ == 0) {
    qoFailArmedThreads.fetch_add(1, std::memory_order_relaxed);
  }
  slot.armed = true;
  slot.failure = *failure;
  slot.description = failure->description == nullptr ? u"" : failure->description;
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
  ThreadFailpoints* failpoints = failpointsOfThread.get();
  if (InRange(op) && failpoints) failpoints->Disarm(failpoints->ops[static_cast<std::size_t>(op)]);
}

void QoFailDisarmAll() {
  ThreadFailpoints* failpoints = failpointsOfThread.get();
  if (!failpoints) return;
  for (auto& op : failpoints->ops) failpoints->Disarm(op);
}

unsigned long QoFailCalls(QoFailOp op) {
  ThreadFailpoints* failpoints = failpointsOfThread.get();
  return InRange(op) && failpoints ? failpoints->ops[static_cast<std::size_t>(op)].calls : 0;
}

unsigned long QoFailFired(QoFailOp op) {
  ThreadFailpoints* failpoints = failpointsOfThread.get();
  return InRange(op) && failpoints ? failpoints->ops[static_cast<std::size_t>(op)].fired : 0;
}

const char* QoFailOpName(QoFailOp op) {
  return InRange(op) ? kOpNames[static_cast<std::size_t>(op)] : nullptr;
}

QoFailResult QoFailEvaluate(QoFailOp op) {
  ThreadFailpoints* failpoints = failpointsOfThread.get();
  if (!InRange(op) || !failpoints || failpoints->armedCount == 0) return {S_OK, false};
  Armed& slot = failpoints->ops[static_cast<std::size_t>(op)];
  if (!slot.armed) return {S_OK, false};
  unsigned long call = ++slot.calls;
  bool fires = call == slot.failure.nth || (slot.failure.persistent && call > slot.failure.nth);
  if (!fires) return {S_OK, false};
  ++slot.fired;
  if (slot.failure.errorInfo) PostErrorInfo(slot.description);
  return {slot.failure.hr, slot.failure.errorInfo};
}

void QoCountObject(int delta) { Count(&ThreadCounts::objects, delta); }

void QoCountBstr(int delta) { Count(&ThreadCounts::bstrs, delta); }

long QoLiveObjects() {
  qoLiveCounting.store(true, std::memory_order_relaxed);
  return Total(&ThreadCounts::objects);
}

long QoLiveBstrs() {
  qoLiveCounting.store(true, std::memory_order_relaxed);
  return Total(&ThreadCounts::bstrs);
}
