// The fixture of the DOM tests: COM for the test's thread, and a check that
// every object and string made by the test is gone at its end.
#pragma once

#include <qo_test_com.h>

#include "dom_test_util.h"

namespace dom_test {

class DomTest : public testing::Test {
 protected:
  void TearDown() override {
    // Error information that a test left on the thread holds an object.
    qo_test::ClearErrorInfo();
    counts_.ExpectUnchanged();
  }

 private:
  qo_test::ComScope com_;
  qo_test::FailpointScope failpoints_;
  qo_test::LiveCounts counts_;
};

template <class Param>
class DomTestWithParam : public DomTest, public testing::WithParamInterface<Param> {};

}  // namespace dom_test
