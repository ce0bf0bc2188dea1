// The two elements that hold options, psf:Feature (ReadFeature) and
// psf:ParameterDef (ReadParameterDef), read their children by one walk: a
// COM error in it costs the same elements under either.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capabilities/capabilities_steps.h"
#include "qo_test_com.h"
#include "qo_test_records.h"
#include "schema/element_readers.h"

namespace {

using NameList = std::vector<std::basic_string<WCHAR>>;

constexpr HRESULT kFailure = static_cast<HRESULT>(0x8004D00Bu);

// Each holder's option B has a child of a kind that the holder keeps.
struct FeatureHolder {
  using Record = SchemaFeature;
  static constexpr const char* kName = "Feature";
  static constexpr const char* kDocument =
      "<psf:Feature name=\"F\"><psf:Option name=\"A\"/><psf:Option name=\"B\">"
      "<psf:ScoredProperty name=\"S\"/></psf:Option><psf:Option name=\"C\"/></psf:Feature>";
  static int Read(IXMLDOMNode* node, std::vector<Record>& list) {
    return qoptpc::ReadFeature(node, list);
  }
};

struct ParameterDefHolder {
  using Record = SchemaParameterDef;
  static constexpr const char* kName = "ParameterDef";
  static constexpr const char* kDocument =
      "<psf:ParameterDef name=\"D\"><psf:Option name=\"A\"/><psf:Option name=\"B\">"
      "<psf:Property name=\"P\"/></psf:Option><psf:Option name=\"C\"/></psf:ParameterDef>";
  static int Read(IXMLDOMNode* node, std::vector<Record>& list) {
    return qoptpc::ReadParameterDef(node, list);
  }
};

template <class Holder>
class OptionHolders : public testing::Test {
 protected:
  qo_test::ComScope com_;
  qo_test::FailpointScope failpoints_;
};

struct HolderNames {
  template <class Holder>
  static std::string GetName(int /*index*/) {
    return Holder::kName;
  }
};

using Holders = testing::Types<FeatureHolder, ParameterDefHolder>;
TYPED_TEST_SUITE(OptionHolders, Holders, HolderNames);

// Options A, B (with a child) and C. Counted from arming, hasChildNodes runs
// on the holder, on A and on B; the child list's length on the holder and
// on B.
TYPED_TEST(OptionHolders, ComErrorCostsOnlyTheElementWhoseCallFailed) {
  using Holder = TypeParam;
  struct Case {
    QoFailOp op;
    unsigned long nth;
    bool errorInfo;
    int result;
    NameList options;
  };
  const Case cases[] = {
      {QoFailOp::NodeHasChildNodes, 1, true, 0, {}},
      {QoFailOp::ListLength, 1, false, 0, {}},
      {QoFailOp::NodeHasChildNodes, 3, false, 1, {WSTR("A"), WSTR("C")}},
      {QoFailOp::ListLength, 2, true, 1, {WSTR("A"), WSTR("C")}},
  };
  qo_test::IXMLDOMNodePtr node = qo_test::FirstElement(Holder::kDocument);
  ASSERT_TRUE(node);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << QoFailOpName(c.op) << " #" << c.nth);
    std::vector<typename Holder::Record> records;
    int result = qo_test::ReadWithFailure(c.op, kFailure, c.nth, c.errorInfo,
                                          [&] { return Holder::Read(node, records); });
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(records.size(), c.result == 1 ? 1u : 0u);
    if (c.result == 1) {
      EXPECT_EQ(qo_test::Names(records[0].options), c.options);
    }
  }
}

}  // namespace
