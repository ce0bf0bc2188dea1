// Helpers shared by the test programs: COM initialisation for a scope, a
// check that nothing stays alive, failpoint arming, what a call raised, a
// small COM object whose answers a test controls, and the names of
// parameterised tests.
#pragma once

#include <windows.h>
#include <comdef.h>
#include <qo_failpoint.h>

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "host_com_object.h"

namespace qo_test {

class ComScope {
 public:
  explicit ComScope(DWORD model = COINIT_MULTITHREADED) : hr_(CoInitializeEx(nullptr, model)) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  HRESULT result() const { return hr_; }

 private:
  HRESULT hr_;
};

// Records the live counts when made; Check() says whether they are back.
class LiveCounts {
 public:
  LiveCounts() : objects_(QoLiveObjects()), bstrs_(QoLiveBstrs()) {}
  void ExpectUnchanged() const {
    EXPECT_EQ(QoLiveObjects(), objects_) << "live COM objects";
    EXPECT_EQ(QoLiveBstrs(), bstrs_) << "live BSTRs";
  }

 private:
  long objects_;
  long bstrs_;
};

// Disarms every failpoint of the thread when the scope ends.
struct FailpointScope {
  FailpointScope() = default;
  FailpointScope(const FailpointScope&) = delete;
  FailpointScope& operator=(const FailpointScope&) = delete;
  ~FailpointScope() { QoFailDisarmAll(); }
};

inline void ClearErrorInfo() { SetErrorInfo(0, nullptr); }

// Arms `op` to fail its nth call with `hr`; with `errorInfo` the failing
// object offers error information with a fixed description.
inline void ArmFailure(QoFailOp op, HRESULT hr, unsigned long nth, bool errorInfo) {
  QoFailure failure;
  failure.hr = hr;
  failure.nth = nth;
  failure.errorInfo = errorInfo;
  failure.description = WSTR("refused by the test");
  QoFailArm(op, &failure);
}

// Runs `read` with `op` armed as ArmFailure does and the last error cleared,
// and checks what every such run must leave: the failpoint fired once, the
// failure's code is the thread's last-error value and no COM object or BSTR
// stays alive. Disarms and clears the error information; gives what `read`
// returned.
template <class Read>
auto ReadWithFailure(QoFailOp op, HRESULT hr, unsigned long nth, bool errorInfo, Read&& read) {
  LiveCounts live;
  ArmFailure(op, hr, nth, errorInfo);
  SetLastError(0);
  auto result = read();
  EXPECT_EQ(QoFailFired(op), 1u);
  QoFailDisarmAll();
  ClearErrorInfo();
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(hr));
  live.ExpectUnchanged();
  return result;
}

// What a call raised: S_OK when it returned, and whether the _com_error
// carried error information.
struct Raised {
  HRESULT hr = S_OK;
  bool withInfo = false;
};

template <class Call>
Raised RaisedBy(Call&& call) {
  Raised raised;
  try {
    call();
  } catch (const _com_error& error) {
    raised.hr = error.Error();
    IErrorInfo* info = error.ErrorInfo();
    raised.withInfo = info != nullptr;
    if (info != nullptr) info->Release();
  }
  return raised;
}

// What every COM object of the tests shares, as every host's own objects
// do: made with new and one reference, deleted when the last goes.
template <class Interface>
using ComObject = qo_host::ComObject<Interface>;

// An object with ISupportErrorInfo whose answer for one IID the test sets.
class FakeObject : public ComObject<ISupportErrorInfo> {
 public:
  explicit FakeObject(bool offersSupport, const IID& supported = GUID_NULL)
      : offersSupport_(offersSupport), supported_(supported) {}

  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    return IsEqualIID(riid, supported_) ? S_OK : S_FALSE;
  }

 private:
  bool Offers(REFIID riid) const override {
    return offersSupport_ && IsEqualIID(riid, IID_ISupportErrorInfo);
  }

  bool offersSupport_;
  IID supported_;
};

// Names each case of a parameterised test after its label.
struct ByLabel {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.label);
  }
};

}  // namespace qo_test
