// main of the test programs on Windows. A test that arms one of the
// stand-in's failpoints cannot run against the platform's own COM objects:
// it is reported as skipped, and what it checked after that is dropped.
// Every other test reports as usual.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>

#include "failpoint_shim.h"

namespace {

thread_local bool currentTestNeedsStandIn = false;

void MarkStandInNeeded() { currentTestNeedsStandIn = true; }

// Holds back a test's results until it ends, then passes them on unless the
// test turned out to need the stand-in. Listeners end in reverse order, so
// this one runs before the printers.
class StandInFilter : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    currentTestNeedsStandIn = false;
    results_ = std::make_unique<testing::TestPartResultArray>();
    interceptor_ = std::make_unique<testing::ScopedFakeTestPartResultReporter>(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, results_.get());
  }

  void OnTestEnd(const testing::TestInfo&) override {
    interceptor_.reset();
    if (currentTestNeedsStandIn) {
      GTEST_MESSAGE_AT_(__FILE__, __LINE__, "needs the stand-in's failpoints",
                        testing::TestPartResult::kSkip);
    } else {
      for (int i = 0; i < results_->size(); ++i) {
        const testing::TestPartResult& r = results_->GetTestPartResult(i);
        GTEST_MESSAGE_AT_(r.file_name(), r.line_number(), r.message(), r.type());
      }
    }
    results_.reset();
  }

 private:
  std::unique_ptr<testing::TestPartResultArray> results_;
  std::unique_ptr<testing::ScopedFakeTestPartResultReporter> interceptor_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QoTestOnStandInNeeded(&MarkStandInNeeded);
  testing::UnitTest::GetInstance()->listeners().Append(new StandInFilter);
  return RUN_ALL_TESTS();
}
