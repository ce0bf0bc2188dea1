// Test support of the stand-in: failpoints that make a named platform
// operation fail, and counts of live objects and strings.
//
// Failpoints are armed per thread: arming on one thread never affects calls
// made on another. While no thread has one armed, a failpoint costs one
// relaxed load and a predictable branch.
#pragma once

#include <atomic>

#include <qo_failpoint_ops.h>
#include <wtypes.h>

// The operations of qo_failpoint_ops.h, by their values there.
#define QO_FAILPOINT_ENUMERATOR(op, name, check, ends) op,
enum class QoFailOp : int { QO_FAILPOINT_OPS(QO_FAILPOINT_ENUMERATOR) Count };
#undef QO_FAILPOINT_ENUMERATOR

struct QoFailure {
  HRESULT hr = static_cast<HRESULT>(0x80004005u);  // E_FAIL
  unsigned long nth = 1;    // the first failing call, counted from arming (1 is the next call)
  bool persistent = false;  // every call from the nth on fails, not only the nth
  // The failing object reports that it supports error information for the
  // interface of the call, and `description` becomes the calling thread's
  // error information. Without it the object does not support it and the
  // thread's error information is left as it is.
  bool errorInfo = false;
  const WCHAR* description = nullptr;
};

// What a failpoint decided for one call.
struct QoFailResult {
  HRESULT hr;      // S_OK: go on normally
  bool errorInfo;  // the object is to report error information for the call
};

extern "C" QO_PLATFORM_API void QoFailArm(QoFailOp op, const QoFailure* failure);
// Arms by the operation's name as listed by QoFailOpName; false for an
// unknown name.
extern "C" QO_PLATFORM_API bool QoFailArmByName(const char* name, const QoFailure* failure);
extern "C" QO_PLATFORM_API void QoFailDisarm(QoFailOp op);
extern "C" QO_PLATFORM_API void QoFailDisarmAll();
// Calls seen and failures fired on this thread since the operation was armed.
extern "C" QO_PLATFORM_API unsigned long QoFailCalls(QoFailOp op);
extern "C" QO_PLATFORM_API unsigned long QoFailFired(QoFailOp op);
// "IXMLDOMNode::hasChildNodes" and so on; null for an operation out of range.
extern "C" QO_PLATFORM_API const char* QoFailOpName(QoFailOp op);

// Live objects created by the stand-in (COM objects of every kind; the
// nodes, lists and maps of a loaded document count through the document that
// they hold) and live BSTRs, over all threads. Counting starts with the
// first call of either, so that a process that never asks pays nothing more
// than a load and a branch per object; what was made before then is never
// counted, in either direction.
extern "C" QO_PLATFORM_API long QoLiveObjects();
extern "C" QO_PLATFORM_API long QoLiveBstrs();

// From now on the stand-in keeps no freed memory for reuse (see qo_memory.h)
// in threads that have kept none yet, so that a test sees each allocation
// and free at the system allocator; for tests only, before their first
// reads.
extern "C" QO_PLATFORM_API void QoStopMemoryReuse();

// For the stand-in's own objects.
extern "C" QO_PLATFORM_API std::atomic<int> qoFailArmedThreads;
extern "C" QO_PLATFORM_API QoFailResult QoFailEvaluate(QoFailOp op);
extern "C" QO_PLATFORM_API std::atomic<bool> qoLiveCounting;
extern "C" QO_PLATFORM_API void QoCountObject(int delta);
extern "C" QO_PLATFORM_API void QoCountBstr(int delta);

// Whether objects and BSTRs made now are to be counted.
inline bool QoLiveCounting() { return qoLiveCounting.load(std::memory_order_relaxed); }

inline QoFailResult QoFailPoint(QoFailOp op) {
  if (__builtin_expect(qoFailArmedThreads.load(std::memory_order_relaxed) == 0, 1)) {
    return {0, false};
  }
  return QoFailEvaluate(op);
}
