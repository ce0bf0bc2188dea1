/*
 * Pins down what callers of the attribute and value readers may rely on: the result 1 or 0, what
 * is left in the out parameter, who owns it, and the thread's last-error value. The tests load
 * small XML fragments through FirstElement, read from them and compare. The fixture zeroes the
 * last error before each test, so a later check for 0 means that the reads left it alone. The
 * failure test at the end arms one failpoint at a time and runs both readers against it.
 */
#include <string>

#include <gtest/gtest.h>

#include "qo_test_com.h"
#include "qo_test_xml.h"
#include "xml/value_access.h"

namespace {

using qo_test::FirstElement;
using qo_test::Text;

// A failing HRESULT unlike the codes the readers choose themselves, such as E_POINTER, so a check
// can tell a code that was passed on from one that was made up on the way.
constexpr HRESULT kInjected = static_cast<HRESULT>(0x8004BEEFu);

class ValueAccess : public ::testing::Test {
 protected:
  void SetUp() override { SetLastError(0); }
  void Fail(QoFailOp op, HRESULT hr = kInjected) { qo_test::ArmFailure(op, hr, 1, false); }
  // Members are destroyed in reverse order, so disarm_ goes before com_ does.
  qo_test::ComScope com_;
  qo_test::FailpointScope disarm_;
};

struct AttributeCase {
  const char* label;
  const char* element;
  const WCHAR* name;
  int result;
  const WCHAR* value;
};

// The name is compared as it is written, prefix included: "xsi:type" misses an attribute written
// "i:type" even though i is bound to the same namespace. Values, on the other hand, arrive with
// their entities replaced.
TEST_F(ValueAccess, ReadAttributeFindsQualifiedNamesExactly) {
  const AttributeCase cases[] = {
      {"present", "<psf:Feature name=\"psk:A\"/>", WSTR("name"), 1, WSTR("psk:A")},
      {"present but empty", "<psf:Feature name=\"\"/>", WSTR("name"), 1, WSTR("")},
      {"no attributes", "<psf:Feature/>", WSTR("name"), 0, WSTR("")},
      {"other letter case", "<psf:Feature name=\"psk:A\"/>", WSTR("Name"), 0, WSTR("")},
      {"entities replaced", "<psf:Feature name=\"a&amp;b&#x41;\"/>", WSTR("name"), 1, WSTR("a&bA")},
      {"xsi prefix", "<psf:Value xsi:type=\"xsd:integer\"/>", WSTR("xsi:type"), 1,
       WSTR("xsd:integer")},
      {"other prefix for xsi",
       "<psf:Value xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" i:type=\"xsd:integer\"/>",
       WSTR("xsi:type"), 0, WSTR("")},
      {"namespace declaration", "<psf:Value xmlns:v=\"urn:v\"/>", WSTR("xmlns:v"), 1,
       WSTR("urn:v")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    IXMLDOMNodePtr element = FirstElement(c.element);
    ASSERT_TRUE(element);
    // Starts out filled, so the rows with result 0 also prove that a miss empties the string
    // instead of leaving the old text.
    CString value(WSTR("left over"));
    EXPECT_EQ(qoptpc::ReadAttribute(element, c.name, value), c.result);
    EXPECT_EQ(Text(value), c.value);
  }
  EXPECT_EQ(GetLastError(), 0u);
}

TEST_F(ValueAccess, NullArgumentsGiveZero) {
  IXMLDOMNodePtr element = FirstElement("<psf:Feature name=\"x\"/>");
  CString value(WSTR("left over"));
  EXPECT_EQ(qoptpc::ReadAttribute(nullptr, WSTR("name"), value), 0);
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_EQ(qoptpc::ReadAttribute(element, nullptr, value), 0);
  EXPECT_EQ(qoptpc::FindAttribute(element, WSTR("name"), nullptr), 0);
  // A pointer that must not be followed: the call has to overwrite it with null even though it
  // gives up for lack of an element.
  IXMLDOMAttribute* attribute = reinterpret_cast<IXMLDOMAttribute*>(1);
  EXPECT_EQ(qoptpc::FindAttribute(nullptr, WSTR("name"), &attribute), 0);
  EXPECT_EQ(attribute, nullptr);
  EXPECT_EQ(qoptpc::SelectValueNode(element, nullptr), 0);
  // Ownership passes to the call, which has to release the old string and leave null; the test
  // does not free it itself.
  BSTR text = SysAllocString(WSTR("freed"));
  EXPECT_EQ(qoptpc::ReadValueText(nullptr, &text), 0);
  EXPECT_EQ(text, nullptr);
}

TEST_F(ValueAccess, FindAttributeHandsOverOneReference) {
  // Counted outside the inner block, so that the smart pointers have released their references
  // before the counts are compared.
  qo_test::LiveCounts live;
  {
    IXMLDOMNodePtr element = FirstElement("<psf:Feature name=\"x\"/>");
    IXMLDOMAttributePtr attribute;
    ASSERT_EQ(qoptpc::FindAttribute(element, WSTR("name"), &attribute), 1);
    EXPECT_EQ(qo_test::RefCount(attribute), 1u);
  }
  live.ExpectUnchanged();
}

// Unlike attributes, the value element is found by its namespace: the prefix v works when bound to
// the right one, and x:Value in urn:x is passed over. With two values the first wins.
TEST_F(ValueAccess, SelectValueNodeMatchesByNamespace) {
  struct Case {
    const char* label;
    const char* element;
    int result;
    const WCHAR* text;
  } cases[] = {
      {"first of two",
       "<psf:Property><psf:Value>1</psf:Value><psf:Value>2</psf:Value></psf:Property>", 1,
       WSTR("1")},
      {"other prefix", "<psf:Property><v:Value" QO_PSF_AS("v") ">3</v:Value></psf:Property>", 1,
       WSTR("3")},
      {"none", "<psf:Property><psf:Property/></psf:Property>", 0, nullptr},
      {"another namespace", "<psf:Property><x:Value xmlns:x=\"urn:x\">4</x:Value></psf:Property>",
       0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    IXMLDOMNodePtr element = FirstElement(c.element);
    IXMLDOMNodePtr value;
    EXPECT_EQ(qoptpc::SelectValueNode(element, &value), c.result);
    // The result and the pointer must agree: 1 comes with a node, 0 with null.
    EXPECT_EQ(!!value, c.result == 1);
    if (value) {
      _bstr_t text;
      value->get_text(text.GetAddress());
      EXPECT_EQ(std::basic_string<WCHAR>(static_cast<const WCHAR*>(text)), c.text);
    }
  }
}

// A result of 1 with null text means that the value element is there but its first child gives no
// text. Looking at the first child alone also explains why a leading comment yields "note" and a
// leading <b> yields nothing, although "text" follows in both.
TEST_F(ValueAccess, ReadValueTextTakesTheFirstChildsValue) {
  struct Case {
    const char* label;
    const char* element;
    int result;
    const WCHAR* text;  // null: no text
  } cases[] = {
      {"number", "<psf:Property><psf:Value>600</psf:Value></psf:Property>", 1, WSTR("600")},
      {"spaces kept", "<psf:Property><psf:Value> a b </psf:Value></psf:Property>", 1,
       WSTR(" a b ")},
      {"empty element tag", "<psf:Property><psf:Value/></psf:Property>", 1, nullptr},
      {"start and end tag", "<psf:Property><psf:Value></psf:Value></psf:Property>", 1, nullptr},
      {"white space only", "<psf:Property><psf:Value>  </psf:Value></psf:Property>", 1, nullptr},
      {"comment first", "<psf:Property><psf:Value><!--note-->text</psf:Value></psf:Property>", 1,
       WSTR("note")},
      {"element first", "<psf:Property><psf:Value><b>x</b>text</psf:Value></psf:Property>", 1,
       nullptr},
      {"no value", "<psf:Property/>", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    IXMLDOMNodePtr element = FirstElement(c.element);
    BSTR text = SysAllocString(WSTR("freed first"));
    int result = qoptpc::ReadValueText(element, &text);
    EXPECT_EQ(result, c.result);
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr);
    } else {
      EXPECT_EQ(std::basic_string<WCHAR>(text), c.text);
    }
    SysFreeString(text);
  }
  EXPECT_EQ(GetLastError(), 0u);
}

// Which failures become the thread's last-error value.
struct FailureCase {
  const char* label;
  QoFailOp op;
  HRESULT hr;
  int attributeResult;  // of ReadAttribute for "name"
  int textResult;       // of ReadValueText
  HRESULT lastError;    // 0 when untouched
};

TEST_F(ValueAccess, FailuresGiveZeroAndSometimesTheLastError) {
  const FailureCase cases[] = {
      {"getNamedItem", QoFailOp::MapGetNamedItem, kInjected, 0, 1, kInjected},
      {"attribute query refused", QoFailOp::QueryAttribute, E_NOINTERFACE, 0, 1, 0},
      {"attribute query failed", QoFailOp::QueryAttribute, kInjected, 0, 1, kInjected},
      {"name allocation", QoFailOp::BstrAlloc, kInjected, 0, 0, E_OUTOFMEMORY},
      {"attribute value", QoFailOp::AttributeValue, kInjected, 1, 1, 0},
      {"selection", QoFailOp::NodeSelectSingleNode, kInjected, 1, 0, 0},
      {"value hasChildNodes", QoFailOp::NodeHasChildNodes, kInjected, 1, 0, kInjected},
      {"value first child", QoFailOp::NodeFirstChild, kInjected, 1, 0, E_POINTER},
      {"node value", QoFailOp::NodeNodeValue, kInjected, 1, 0, 0},
  };
  // The reads leave the document as it was, and each failpoint is armed
  // after the loading, so one document serves every row.
  IXMLDOMNodePtr element =
      FirstElement("<psf:Property name=\"n\"><psf:Value>text</psf:Value></psf:Property>");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SetLastError(0);
    Fail(c.op, c.hr);
    CString name;
    int attributeResult = qoptpc::ReadAttribute(element, WSTR("name"), name);
    // Disarmed and armed again between the reads, so that the second meets the failure afresh,
    // whether or not the first one reached it.
    QoFailDisarmAll();
    Fail(c.op, c.hr);
    BSTR text = nullptr;
    int textResult = qoptpc::ReadValueText(element, &text);
    QoFailDisarmAll();
    SysFreeString(text);
    EXPECT_EQ(attributeResult, c.attributeResult);
    EXPECT_EQ(textResult, c.textResult);
    // One reset covers both reads, so this is the error left by the pair. A refused query
    // (E_NOINTERFACE) counts as an ordinary miss and leaves 0, while the same call failing with
    // another code is recorded.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.lastError));
    if (attributeResult == 1) {
      // An attribute whose value cannot be read still counts as found, with empty text.
      EXPECT_EQ(Text(name), c.op == QoFailOp::AttributeValue ? WSTR("") : WSTR("n"));
    }
  }
}

}  // namespace
