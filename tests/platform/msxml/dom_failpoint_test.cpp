// Every failpoint of the DOM: the call fails with the armed code, its out
// values are cleared, and ISupportErrorInfo follows the armed choice.
#include "dom_fixture.h"

#include <functional>

namespace dom_test {
namespace {

// Runs a table of DOM calls with one failpoint armed at a time and compares what each call leaves
// behind. A kCases row ties a QoFailOp to a function that fills the call's out value, if it has
// one, with something wrong, makes the call on the Objects and returns an Outcome. The table test
// disarms before it judges the Outcome and asks the object for error information. Arming has to
// follow the building of Objects, which makes some of the same calls. The other test makes string
// allocation fail instead.
constexpr HRESULT kInjected = E_ABORT;

// The root has one attribute and two children, the element c and the text t, so a working list
// get_length gives 2 and a working map get_length gives 1. The document is loaded by its
// initializer, before the constructor body uses it.
struct Objects {
  Ptr<IXMLDOMDocument2> document = Load("<r a='1'><c/>t</r>");
  Ptr<IXMLDOMElement> root;
  Ptr<IXMLDOMNodeList> children;
  Ptr<IXMLDOMNamedNodeMap> map;
  Ptr<IXMLDOMAttribute> attribute;

  Objects() {
    document->get_documentElement(root.put());
    root->get_childNodes(children.put());
    root->get_attributes(map.put());
    Ptr<IXMLDOMNode> item;
    map->get_item(0, item.put());
    attribute = item.As<IXMLDOMAttribute>(IID_IXMLDOMAttribute);
  }
};

// What a failed call left behind.
struct Outcome {
  HRESULT hr;
  // True by constant for put_async and setProperty, which have no out value to clear.
  bool outCleared;
  IUnknown* object;  // the object whose ISupportErrorInfo is asked
};

struct FailCase {
  const char* label;
  QoFailOp op;
  const IID* iid;  // null: QueryInterface, which reports no error information
  std::function<Outcome(Objects&)> call;
};

template <class T>
T* Garbage() {
  // The address is only compared, not followed. Had the out pointer started as null, a call that
  // never wrote to it would pass the cleared check too.
  return reinterpret_cast<T*>(std::uintptr_t{0x10});
}

Outcome WithStream(Objects& o) {
  Ptr<IStream> stream(SHCreateMemStream(reinterpret_cast<const BYTE*>("<x/>"), 4));
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  // The VARIANT borrows the stream's pointer without a reference of its own, so it must not go to
  // VariantClear, which would release the stream a second time.
  source.punkVal = stream.get();
  VARIANT_BOOL loaded = VARIANT_TRUE;
  HRESULT hr = o.document->load(source, &loaded);
  return {hr, loaded == VARIANT_FALSE, o.document.get()};
}

const FailCase kCases[] = {
    {"put_async", QoFailOp::DocPutAsync, &IID_IXMLDOMDocument,
     [](Objects& o) { return Outcome{o.document->put_async(VARIANT_FALSE), true, o.document.get()}; }},
    {"setProperty", QoFailOp::DocSetProperty, &IID_IXMLDOMDocument2,
     [](Objects& o) {
       Bstr name(u"SelectionLanguage");
       VARIANT value;
       VariantInit(&value);
       value.vt = VT_BSTR;
       value.bstrVal = SysAllocString(u"XPath");
       // The result is kept in a variable because the string in the VARIANT has to be freed after
       // the call and before the return.
       HRESULT hr = o.document->setProperty(name.get(), value);
       VariantClear(&value);
       return Outcome{hr, true, o.document.get()};
     }},
    {"load", QoFailOp::DocLoad, &IID_IXMLDOMDocument, WithStream},
    {"get_documentElement", QoFailOp::DocDocumentElement, &IID_IXMLDOMDocument,
     [](Objects& o) {
       IXMLDOMElement* root = Garbage<IXMLDOMElement>();
       // Values in a braced initializer are evaluated left to right, so the call has run before
       // root is compared. The rows that call inside the braces depend on this; as ordinary
       // function arguments the two could run in either order.
       return Outcome{o.document->get_documentElement(&root), root == nullptr, o.document.get()};
     }},
    {"hasChildNodes", QoFailOp::NodeHasChildNodes, &IID_IXMLDOMNode,
     [](Objects& o) {
       VARIANT_BOOL has = VARIANT_TRUE;
       return Outcome{o.root->hasChildNodes(&has), has == VARIANT_FALSE, o.root.get()};
     }},
    {"hasChildNodes of the document", QoFailOp::NodeHasChildNodes, &IID_IXMLDOMNode,
     [](Objects& o) {
       VARIANT_BOOL has = VARIANT_TRUE;
       return Outcome{o.document->hasChildNodes(&has), has == VARIANT_FALSE, o.document.get()};
     }},
    {"get_childNodes", QoFailOp::NodeChildNodes, &IID_IXMLDOMNode,
     [](Objects& o) {
       IXMLDOMNodeList* list = Garbage<IXMLDOMNodeList>();
       return Outcome{o.root->get_childNodes(&list), list == nullptr, o.root.get()};
     }},
    {"get_nodeName", QoFailOp::NodeNodeName, &IID_IXMLDOMNode,
     [](Objects& o) {
       BSTR name = Garbage<OLECHAR>();
       return Outcome{o.attribute->get_nodeName(&name), name == nullptr, o.attribute.get()};
     }},
    {"get_attributes", QoFailOp::NodeAttributes, &IID_IXMLDOMNode,
     [](Objects& o) {
       IXMLDOMNamedNodeMap* map = Garbage<IXMLDOMNamedNodeMap>();
       return Outcome{o.root->get_attributes(&map), map == nullptr, o.root.get()};
     }},
    {"selectSingleNode", QoFailOp::NodeSelectSingleNode, &IID_IXMLDOMNode,
     [](Objects& o) {
       Bstr query(u"r");
       IXMLDOMNode* found = Garbage<IXMLDOMNode>();
       return Outcome{o.document->selectSingleNode(query.get(), &found), found == nullptr, o.document.get()};
     }},
    {"get_firstChild", QoFailOp::NodeFirstChild, &IID_IXMLDOMNode,
     [](Objects& o) {
       IXMLDOMNode* child = Garbage<IXMLDOMNode>();
       return Outcome{o.root->get_firstChild(&child), child == nullptr, o.root.get()};
     }},
    {"get_nodeValue", QoFailOp::NodeNodeValue, &IID_IXMLDOMNode,
     [](Objects& o) {
       VARIANT value;
       // Only the type is set: VT_I4 owns nothing that would have to be freed, and it differs from
       // the VT_EMPTY expected after the failure.
       value.vt = VT_I4;
       HRESULT hr = o.attribute->get_nodeValue(&value);
       return Outcome{hr, value.vt == VT_EMPTY, o.attribute.get()};
     }},
    {"list get_length", QoFailOp::ListLength, &IID_IXMLDOMNodeList,
     [](Objects& o) {
       // 5 is neither the list's real length, 2, nor the expected 0, so a call that left it alone
       // or filled it in would show.
       LONG length = 5;
       return Outcome{o.children->get_length(&length), length == 0, o.children.get()};
     }},
    {"list get_item", QoFailOp::ListItem, &IID_IXMLDOMNodeList,
     [](Objects& o) {
       IXMLDOMNode* item = Garbage<IXMLDOMNode>();
       return Outcome{o.children->get_item(0, &item), item == nullptr, o.children.get()};
     }},
    {"map get_length", QoFailOp::MapLength, &IID_IXMLDOMNamedNodeMap,
     [](Objects& o) {
       LONG length = 5;
       return Outcome{o.map->get_length(&length), length == 0, o.map.get()};
     }},
    {"getNamedItem", QoFailOp::MapGetNamedItem, &IID_IXMLDOMNamedNodeMap,
     [](Objects& o) {
       Bstr name(u"a");
       IXMLDOMNode* item = Garbage<IXMLDOMNode>();
       return Outcome{o.map->getNamedItem(name.get(), &item), item == nullptr, o.map.get()};
     }},
    {"get_value", QoFailOp::AttributeValue, &IID_IXMLDOMAttribute,
     [](Objects& o) {
       VARIANT value;
       value.vt = VT_I4;
       HRESULT hr = o.attribute->get_value(&value);
       return Outcome{hr, value.vt == VT_EMPTY, o.attribute.get()};
     }},
    {"QueryInterface for IXMLDOMDocument2", QoFailOp::QueryDocument2, nullptr,
     [](Objects& o) {
       void* object = Garbage<void>();
       return Outcome{o.document->QueryInterface(IID_IXMLDOMDocument2, &object), object == nullptr, nullptr};
     }},
    {"QueryInterface for IXMLDOMAttribute", QoFailOp::QueryAttribute, nullptr,
     [](Objects& o) {
       void* object = Garbage<void>();
       return Outcome{o.attribute->QueryInterface(IID_IXMLDOMAttribute, &object), object == nullptr, nullptr};
     }},
    {"QueryInterface of an element for IXMLDOMAttribute", QoFailOp::QueryAttribute, nullptr,
     [](Objects& o) {
       void* object = Garbage<void>();
       // An element is no attribute, yet the armed code is expected here as well, so the failpoint
       // must act before the interface is refused.
       return Outcome{o.root->QueryInterface(IID_IXMLDOMAttribute, &object), object == nullptr, nullptr};
     }},
};

using Failpoints = DomTest;

TEST_F(Failpoints, FailTheCallAndFollowTheErrorInformationChoice) {
  for (const FailCase& c : kCases) {
    Objects objects;
    // With error information first, so that the second run shows that a
    // failure without it takes the support back.
    for (bool errorInfo : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (errorInfo ? " with error information" : " without"));
      QoFailure failure;
      failure.hr = kInjected;
      failure.errorInfo = errorInfo;
      failure.description = u"injected";
      // Leftovers on the thread would otherwise be taken for this call's description, above all in
      // the run that expects none.
      qo_test::ClearErrorInfo();
      QoFailArm(c.op, &failure);
      Outcome outcome = c.call(objects);
      EXPECT_EQ(QoFailFired(c.op), 1u);
      // Disarming comes before the checks because those call into the same objects.
      QoFailDisarmAll();
      EXPECT_EQ(outcome.hr, kInjected);
      EXPECT_TRUE(outcome.outCleared);
      if (c.iid == nullptr) continue;
      EXPECT_EQ(SupportsErrorInfo(outcome.object, *c.iid), errorInfo ? S_OK : S_FALSE);
      EXPECT_EQ(TakeErrorDescription(), errorInfo ? "injected" : "");
    }
    // The objects work again once disarmed.
    EXPECT_EQ(Walk(objects.document.get()), "#document\n  <r a=\"1\">\n    <c>\n    T\"t\"\n");
  }
}

TEST_F(Failpoints, StringsThatCannotBeMadeAreOutOfMemory) {
  Objects objects;
  QoFailure failure;
  // Three calls have to fail from one arming. No hr is chosen here, unlike in the table test.
  failure.persistent = true;
  QoFailArm(QoFailOp::BstrAlloc, &failure);
  BSTR text = Garbage<OLECHAR>();
  EXPECT_EQ(objects.root->get_nodeName(&text), E_OUTOFMEMORY);
  EXPECT_EQ(text, nullptr);
  text = Garbage<OLECHAR>();
  EXPECT_EQ(objects.root->get_text(&text), E_OUTOFMEMORY);
  EXPECT_EQ(text, nullptr);
  VARIANT value;
  value.vt = VT_I4;
  EXPECT_EQ(objects.attribute->get_nodeValue(&value), E_OUTOFMEMORY);
  EXPECT_EQ(value.vt, VT_EMPTY);
  // NameOf needs a string for the name, so the failpoint has to go first.
  QoFailDisarmAll();
  EXPECT_EQ(NameOf(objects.root.get()), "r");
}

}  // namespace
}  // namespace dom_test
