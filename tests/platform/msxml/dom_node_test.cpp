// What each kind of node answers, navigation, lists and attribute maps.
#include "dom_fixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dom_test {
namespace {

// The order here is load-bearing. Nodes fetches by index, so the attributes must stay xmlns:p, a,
// p:b and the root's children must stay text, e, comment, CDATA section. The instruction stands
// before the root, which makes it the document's first child. Navigation and
// ChildListIndexesAndIterates rely on the same layout.
const char kDocument[] =
    R"(<?pi data?><p:r xmlns:p="urn:p" a="1" p:b="2">text<e/><!--c--><![CDATA[d]]></p:r>)";

// Two interface pointers to one COM object may differ in value, but COM requires QueryInterface
// for IID_IUnknown to give the same pointer for the same object. Comparing the results of two
// Identity calls therefore tells whether both are one object.
Ptr<IUnknown> Identity(IUnknown* object) {
  Ptr<IUnknown> unknown;
  object->QueryInterface(IID_IUnknown, unknown.put_void());
  return unknown;
}

// A node of every kind in kDocument.
struct Nodes {
  // Kept apart from the other members because it has a different pointer type, so a Facts row
  // can't name it and uses a null member pointer instead.
  Ptr<IXMLDOMDocument2> document;
  Ptr<IXMLDOMNode> root, a, b, xmlns, text, element, comment, cdata, pi;

  // The calls in this constructor are not checked here. AnswerByKind tests each pointer it takes
  // from the table for null before using it.
  Nodes() : document(Load(kDocument)) {
    Ptr<IXMLDOMElement> rootElement;
    document->get_documentElement(rootElement.put());
    root = rootElement.As<IXMLDOMNode>(IID_IXMLDOMNode);
    Ptr<IXMLDOMNamedNodeMap> map;
    root->get_attributes(map.put());
    // A namespace declaration counts as an attribute and takes a place in the map, so xmlns:p is
    // item 0 and a is item 1.
    map->get_item(0, xmlns.put());
    map->get_item(1, a.put());
    map->get_item(2, b.put());
    Ptr<IXMLDOMNodeList> children;
    root->get_childNodes(children.put());
    children->get_item(0, text.put());
    children->get_item(1, element.put());
    children->get_item(2, comment.put());
    children->get_item(3, cdata.put());
    // Taken from the document, not the root: the instruction is a sibling of p:r, not a child of
    // it.
    document->get_firstChild(pi.put());
  }
};

struct Facts {
  const char* label;
  // A pointer to member lets the table be a constant while the nodes themselves are created anew
  // for each Nodes object.
  Ptr<IXMLDOMNode> Nodes::*node;  // null: the document
  const char* name;
  DOMNodeType type;
  const char* value;  // null: VT_NULL with S_FALSE
  const char* prefix;  // null: S_FALSE
  const char* baseName;
  const char* uri;
  bool hasChildren;
  // True when get_attributes hands out a map, even one with nothing in it: e has no attributes,
  // yet its row says true.
  bool hasAttributes;
  bool isElement;
  bool isAttribute;
};

// One row for each node of Nodes, plus the document. Text, comment and CDATA nodes have a fixed
// name starting with # and no base name, while the instruction's target pi serves as both. An
// attribute reports no child nodes although it has a value. An unprefixed attribute has no
// namespace, and the prefix xmlns has its own fixed URI.
const Facts kFacts[] = {
    {"document", nullptr, "#document", NODE_DOCUMENT, nullptr, nullptr, nullptr, nullptr, true, false, false, false},
    {"element", &Nodes::root, "p:r", NODE_ELEMENT, nullptr, "p", "r", "urn:p", true, true, true, false},
    {"empty element", &Nodes::element, "e", NODE_ELEMENT, nullptr, nullptr, "e", nullptr, false, true, true, false},
    {"attribute", &Nodes::a, "a", NODE_ATTRIBUTE, "1", nullptr, "a", nullptr, false, false, false, true},
    {"prefixed attribute", &Nodes::b, "p:b", NODE_ATTRIBUTE, "2", "p", "b", "urn:p", false, false, false, true},
    {"declaration", &Nodes::xmlns, "xmlns:p", NODE_ATTRIBUTE, "urn:p", "xmlns", "p",
     "http://www.w3.org/2000/xmlns/", false, false, false, true},
    {"text", &Nodes::text, "#text", NODE_TEXT, "text", nullptr, nullptr, nullptr, false, false, false, false},
    {"comment", &Nodes::comment, "#comment", NODE_COMMENT, "c", nullptr, nullptr, nullptr, false, false, false, false},
    {"cdata", &Nodes::cdata, "#cdata-section", NODE_CDATA_SECTION, "d", nullptr, nullptr, nullptr, false, false, false,
     false},
    {"instruction", &Nodes::pi, "pi", NODE_PROCESSING_INSTRUCTION, "data", nullptr, "pi", nullptr, false, false, false,
     false},
};

// Takes the getter as a member pointer so that prefix, base name and namespace URI share one
// check. STDMETHODCALLTYPE is part of the pointer's type; where the platform's COM calling
// convention differs from the default for members, the getters would not match without it.
void ExpectNameComponent(HRESULT (STDMETHODCALLTYPE IXMLDOMNode::*get)(BSTR*), IXMLDOMNode* node, const char* expected,
                const char* what) {
  SCOPED_TRACE(what);
  Bstr component;
  HRESULT hr = (node->*get)(component.put());
  if (expected == nullptr) {
    EXPECT_EQ(hr, S_FALSE);
    // An absent component must come back as a null BSTR, so an allocated string of length zero
    // fails here.
    EXPECT_EQ(component.get(), nullptr);
  } else {
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(component.utf8(), expected);
  }
}

// Checks one node against its row. The ASSERT inside leaves this function only, so AnswerByKind
// still goes on to the remaining rows.
void ExpectFacts(IXMLDOMNode* node, const Facts& facts) {
  EXPECT_EQ(NameOf(node), facts.name);
  DOMNodeType type = NODE_INVALID;
  EXPECT_EQ(node->get_nodeType(&type), S_OK);
  EXPECT_EQ(type, facts.type);

  VARIANT value;
  VariantInit(&value);
  HRESULT hr = node->get_nodeValue(&value);
  if (facts.value == nullptr) {
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(value.vt, VT_NULL);
  } else {
    EXPECT_EQ(hr, S_OK);
    // Stops before bstrVal is read, since that member of the union has a meaning only when vt is
    // VT_BSTR.
    ASSERT_EQ(value.vt, VT_BSTR);
    // The length comes from the BSTR itself rather than from a search for a terminator, so a wrong
    // stored length shows up as a mismatch.
    EXPECT_EQ(Utf8({value.bstrVal, SysStringLen(value.bstrVal)}), facts.value);
  }
  VariantClear(&value);

  ExpectNameComponent(&IXMLDOMNode::get_prefix, node, facts.prefix, "prefix");
  ExpectNameComponent(&IXMLDOMNode::get_baseName, node, facts.baseName, "baseName");
  ExpectNameComponent(&IXMLDOMNode::get_namespaceURI, node, facts.uri, "namespaceURI");

  // Starts as true so that a childless node must really write VARIANT_FALSE. VARIANT_TRUE is -1,
  // not 1, which is why the result is compared with the named constants.
  VARIANT_BOOL hasChildren = VARIANT_TRUE;
  EXPECT_EQ(node->hasChildNodes(&hasChildren), facts.hasChildren ? S_OK : S_FALSE);
  EXPECT_EQ(hasChildren, facts.hasChildren ? VARIANT_TRUE : VARIANT_FALSE);

  Ptr<IXMLDOMNamedNodeMap> map;
  EXPECT_EQ(node->get_attributes(map.put()), facts.hasAttributes ? S_OK : S_FALSE);
  EXPECT_EQ(static_cast<bool>(map), facts.hasAttributes);

  // The set of interfaces depends on the kind of node: the element interface is offered by
  // elements alone and the attribute interface by attributes alone, and other kinds must answer
  // E_NOINTERFACE.
  Ptr<IUnknown> asElement;
  EXPECT_EQ(node->QueryInterface(IID_IXMLDOMElement, asElement.put_void()),
            facts.isElement ? S_OK : E_NOINTERFACE);
  Ptr<IUnknown> asAttribute;
  EXPECT_EQ(node->QueryInterface(IID_IXMLDOMAttribute, asAttribute.put_void()),
            facts.isAttribute ? S_OK : E_NOINTERFACE);

  EXPECT_EQ(SupportsErrorInfo(node, IID_IXMLDOMNode), S_FALSE);
}

using NodeKinds = DomTest;

TEST_F(NodeKinds, AnswerByKind) {
  Nodes nodes;
  for (const Facts& facts : kFacts) {
    SCOPED_TRACE(facts.label);
    // The document is reached through its base interface so that both branches have the type
    // IXMLDOMNode*. The parentheses around the member access are needed because the call to get()
    // would otherwise bind before the .* operator.
    IXMLDOMNode* node = facts.node == nullptr ? static_cast<IXMLDOMNode*>(nodes.document.get())
                                              : (nodes.*facts.node).get();
    ASSERT_NE(node, nullptr);
    ExpectFacts(node, facts);
  }
}

TEST_F(NodeKinds, TextOfContainersJoinsTextAndSections) {
  // Traced in document order: a, b from the CDATA section, the comment and the instruction
  // skipped, d, e from the nested f element, then the last f, giving abdef.
  Ptr<IXMLDOMDocument2> document = Load("<r>a<![CDATA[b]]><!--c--><?p q?><e>d<f>e</f></e>f</r>");
  Ptr<IXMLDOMElement> root;
  document->get_documentElement(root.put());
  EXPECT_EQ(TextOf(root.get()), "abdef");
  EXPECT_EQ(TextOf(document.get()), "abdef");
  Nodes nodes;
  EXPECT_EQ(TextOf(nodes.a.get()), "1");
  // A comment is left out of its container's text but still answers with its own content when
  // asked directly.
  EXPECT_EQ(TextOf(nodes.comment.get()), "c");
  EXPECT_EQ(TextOf(nodes.element.get()), "");
}

TEST_F(NodeKinds, Navigation) {
  Nodes nodes;
  Ptr<IXMLDOMNode> node;
  EXPECT_EQ(nodes.root->get_parentNode(node.put()), S_OK);
  // The parent arrives as an IXMLDOMNode and the document is held as an IXMLDOMDocument2, so the
  // two are compared by identity rather than by raw pointer.
  EXPECT_EQ(Identity(node.get()).get(), Identity(nodes.document.get()).get());
  EXPECT_EQ(nodes.document->get_parentNode(node.put()), S_FALSE);
  EXPECT_FALSE(node);
  // An attribute belongs to its element but is not its child, so it has no parent. For the same
  // reason it has no next sibling further down, even though p:b follows a in the map.
  EXPECT_EQ(nodes.a->get_parentNode(node.put()), S_FALSE);
  EXPECT_FALSE(node);
  EXPECT_EQ(nodes.text->get_parentNode(node.put()), S_OK);
  EXPECT_EQ(NameOf(node.get()), "p:r");

  EXPECT_EQ(nodes.text->get_previousSibling(node.put()), S_FALSE);
  EXPECT_FALSE(node);
  EXPECT_EQ(nodes.text->get_nextSibling(node.put()), S_OK);
  EXPECT_EQ(NameOf(node.get()), "e");
  EXPECT_EQ(nodes.comment->get_previousSibling(node.put()), S_OK);
  EXPECT_EQ(NameOf(node.get()), "e");
  EXPECT_EQ(nodes.cdata->get_nextSibling(node.put()), S_FALSE);
  // Siblings exist at document level too: the root element follows the instruction.
  EXPECT_EQ(nodes.pi->get_nextSibling(node.put()), S_OK);
  EXPECT_EQ(NameOf(node.get()), "p:r");
  EXPECT_EQ(nodes.root->get_lastChild(node.put()), S_OK);
  EXPECT_EQ(NameOf(node.get()), "#cdata-section");
  EXPECT_EQ(nodes.element->get_firstChild(node.put()), S_FALSE);
  EXPECT_FALSE(node);
  EXPECT_EQ(nodes.a->get_firstChild(node.put()), S_FALSE);
  EXPECT_EQ(nodes.a->get_nextSibling(node.put()), S_FALSE);

  Ptr<IXMLDOMDocument> owner;
  EXPECT_EQ(nodes.text->get_ownerDocument(owner.put()), S_OK);
  EXPECT_EQ(Identity(owner.get()).get(), Identity(nodes.document.get()).get());
  // The document is the owner of its nodes but has no owner itself; it must not answer with its
  // own pointer.
  EXPECT_EQ(nodes.document->get_ownerDocument(owner.put()), S_FALSE);
  EXPECT_FALSE(owner);
}

// Every method with an out value refuses a null pointer, on each kind of
// object, failpoint or not.
TEST_F(NodeKinds, NullOutPointersAreInvalid) {
  Nodes nodes;
  IXMLDOMNode* node = nodes.root.get();
  IXMLDOMDocument2* document = nodes.document.get();
  // One object of each kind is obtained up front, with asserts on the calls that return a status,
  // so that the table below has something to call.
  Ptr<IXMLDOMNodeList> list;
  ASSERT_EQ(node->get_childNodes(list.put()), S_OK);
  Ptr<IXMLDOMNamedNodeMap> map;
  ASSERT_EQ(node->get_attributes(map.put()), S_OK);
  Ptr<IXMLDOMElement> element = nodes.root.As<IXMLDOMElement>(IID_IXMLDOMElement);
  Ptr<IXMLDOMAttribute> attribute = nodes.a.As<IXMLDOMAttribute>(IID_IXMLDOMAttribute);
  Ptr<IXMLDOMParseError> error;
  ASSERT_EQ(document->get_parseError(error.put()), S_OK);
  // The root really has an attribute a, so the lookups by this name have a valid input and the
  // null out pointer is what must be refused. The same string serves as the XML text for loadXML
  // and the property name for getProperty.
  Bstr name(u"a");
  VARIANT source;
  VariantInit(&source);
  // The lambdas capture by reference and run in the loop below, while the locals they use are
  // still alive. A new method with an out value needs a row here to be covered.
  const std::pair<const char*, std::function<HRESULT()>> kCalls[] = {
      {"get_nodeName", [&] { return node->get_nodeName(nullptr); }},
      {"get_nodeValue", [&] { return node->get_nodeValue(nullptr); }},
      {"get_nodeType", [&] { return node->get_nodeType(nullptr); }},
      {"get_parentNode", [&] { return node->get_parentNode(nullptr); }},
      {"get_childNodes", [&] { return node->get_childNodes(nullptr); }},
      {"get_firstChild", [&] { return node->get_firstChild(nullptr); }},
      {"get_lastChild", [&] { return node->get_lastChild(nullptr); }},
      {"get_previousSibling", [&] { return node->get_previousSibling(nullptr); }},
      {"get_nextSibling", [&] { return node->get_nextSibling(nullptr); }},
      {"get_attributes", [&] { return node->get_attributes(nullptr); }},
      {"hasChildNodes", [&] { return node->hasChildNodes(nullptr); }},
      {"get_ownerDocument", [&] { return node->get_ownerDocument(nullptr); }},
      {"get_text", [&] { return node->get_text(nullptr); }},
      {"selectSingleNode", [&] { return node->selectSingleNode(nullptr, nullptr); }},
      {"get_namespaceURI", [&] { return node->get_namespaceURI(nullptr); }},
      {"get_prefix", [&] { return node->get_prefix(nullptr); }},
      {"get_baseName", [&] { return node->get_baseName(nullptr); }},
      {"get_tagName", [&] { return element->get_tagName(nullptr); }},
      {"getAttribute", [&] { return element->getAttribute(name.get(), nullptr); }},
      {"attribute get_name", [&] { return attribute->get_name(nullptr); }},
      {"attribute get_value", [&] { return attribute->get_value(nullptr); }},
      {"list get_item", [&] { return list->get_item(0, nullptr); }},
      {"list get_length", [&] { return list->get_length(nullptr); }},
      {"list nextNode", [&] { return list->nextNode(nullptr); }},
      {"map get_item", [&] { return map->get_item(0, nullptr); }},
      {"map getNamedItem", [&] { return map->getNamedItem(name.get(), nullptr); }},
      {"map get_length", [&] { return map->get_length(nullptr); }},
      {"get_documentElement", [&] { return document->get_documentElement(nullptr); }},
      {"get_parseError", [&] { return document->get_parseError(nullptr); }},
      {"get_async", [&] { return document->get_async(nullptr); }},
      {"get_preserveWhiteSpace", [&] { return document->get_preserveWhiteSpace(nullptr); }},
      {"load", [&] { return document->load(source, nullptr); }},
      {"loadXML", [&] { return document->loadXML(name.get(), nullptr); }},
      {"getProperty", [&] { return document->getProperty(name.get(), nullptr); }},
      {"parse error get_errorCode", [&] { return error->get_errorCode(nullptr); }},
      {"parse error get_reason", [&] { return error->get_reason(nullptr); }},
  };
  // EXPECT rather than ASSERT, so one wrong answer doesn't hide the others; the label tells which
  // call failed.
  for (const auto& [label, call] : kCalls) EXPECT_EQ(call(), E_INVALIDARG) << label;
}

// A caller owns each string it is given: writing into one and freeing it
// leaves the next answer as it was.
TEST_F(NodeKinds, ReturnedStringsBelongToTheCaller) {
  Nodes nodes;
  for (IXMLDOMNode* node : {nodes.root.get(), nodes.a.get(), nodes.b.get(), nodes.text.get()}) {
    for (auto get : {&IXMLDOMNode::get_nodeName, &IXMLDOMNode::get_baseName, &IXMLDOMNode::get_text}) {
      Bstr text;
      if ((node->*get)(text.put()) != S_OK) continue;  // a text node has no base name
      // The copy must be taken before the buffer is overwritten, as it is the only record of the
      // first answer.
      std::u16string expected(text.get(), SysStringLen(text.get()));
      // Overwrites the characters in place and leaves the length alone. If the node handed out its
      // own buffer, the next call for the text node would answer XXXX instead of text.
      std::fill_n(text.get(), SysStringLen(text.get()), u'X');
      ASSERT_EQ((node->*get)(text.put()), S_OK);
      EXPECT_EQ(std::u16string(text.get(), SysStringLen(text.get())), expected);
    }
  }
}

TEST_F(NodeKinds, ChildListIndexesAndIterates) {
  Nodes nodes;
  Ptr<IXMLDOMNodeList> list;
  ASSERT_EQ(nodes.root->get_childNodes(list.put()), S_OK);
  LONG length = 0;
  EXPECT_EQ(list->get_length(&length), S_OK);
  EXPECT_EQ(length, 4);
  Ptr<IXMLDOMNode> item;
  // Valid indexes are 0 to 3, so these are one below, one past the end and far past it. Being
  // outside is reported with S_FALSE and a null item, not with an error code.
  for (LONG outside : {-1L, 4L, 1000L}) {
    EXPECT_EQ(list->get_item(outside, item.put()), S_FALSE);
    EXPECT_FALSE(item);
  }
  std::string names;
  // Both passes add to the same string, so the expected text holds the four names twice. If reset
  // did not rewind the list, the second pass would stop at once and add nothing.
  for (int pass = 0; pass < 2; ++pass) {
    while (list->nextNode(item.put()) == S_OK) names += NameOf(item.get()) + ",";
    EXPECT_FALSE(item);
    EXPECT_EQ(list->reset(), S_OK);
  }
  EXPECT_EQ(names, "#text,e,#comment,#cdata-section,#text,e,#comment,#cdata-section,");

  // Nodes without children, even kinds that can't have any, still hand out a list object; it is
  // empty and index 0 is already outside it.
  for (IXMLDOMNode* childless : {nodes.element.get(), nodes.text.get(), nodes.a.get()}) {
    ASSERT_EQ(childless->get_childNodes(list.put()), S_OK);
    EXPECT_EQ(list->get_length(&length), S_OK);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(list->get_item(0, item.put()), S_FALSE);
  }
}

// A node holds a length of up to 16 bits itself and finds a longer one in
// front of its array: child lists and values on both sides of that line,
// and a value whose UTF-8 is past it while its UTF-16 is not.
TEST_F(NodeKinds, LongChildListsAndValuesKeepTheirLength) {
  // 65535 is the largest value 16 bits can hold, so the sizes lie just below it, on it, just above
  // it and well beyond it.
  for (std::size_t n : {std::size_t{65534}, std::size_t{65535}, std::size_t{65536}, std::size_t{70001}}) {
    SCOPED_TRACE(n);
    std::string wide;
    // Each step adds one character of two UTF-8 bytes and one UTF-16 unit. For n = 65536 that
    // makes 65536 bytes but 32768 units; for 70001, halved to 35000, it makes 70000 bytes and
    // 35000 units.
    for (std::size_t i = 0; i < n / 2; ++i) wide += "\xC3\xA9";
    std::string xml = "<r a='" + std::string(n, 'v') + "' b='" + wide + "'>";
    // Adds n - 1 empty elements; the text node appended below is the last child and brings the
    // count to exactly n. That text is also n characters long, so one n tests both the child count
    // and the value length.
    for (std::size_t i = 0; i + 1 < n; ++i) xml += "<c/>";
    Ptr<IXMLDOMDocument2> document = Load(xml + std::string(n, 't') + "</r>");
    Ptr<IXMLDOMElement> root;
    ASSERT_EQ(document->get_documentElement(root.put()), S_OK);
    Ptr<IXMLDOMNodeList> list;
    ASSERT_EQ(root->get_childNodes(list.put()), S_OK);
    LONG length = 0;
    EXPECT_EQ(list->get_length(&length), S_OK);
    EXPECT_EQ(static_cast<std::size_t>(length), n);
    Ptr<IXMLDOMNode> last, node;
    ASSERT_EQ(list->get_item(static_cast<LONG>(n - 1), last.put()), S_OK);
    EXPECT_EQ(TextOf(last.get()), std::string(n, 't'));
    // Steps from the last child in both directions, so the end of a long list is tested through
    // sibling navigation as well as by index.
    EXPECT_EQ(last->get_nextSibling(node.put()), S_FALSE);
    ASSERT_EQ(last->get_previousSibling(node.put()), S_OK);
    EXPECT_EQ(NameOf(node.get()), "c");
    EXPECT_EQ(list->get_item(static_cast<LONG>(n), node.put()), S_FALSE);
    // Both pairs deduce to the same type, a char16_t pointer and a std::string, which the braced
    // list needs. Comparing whole values catches a cut-off length as well as wrong content.
    for (const auto& [name, value] : {std::pair{u"a", std::string(n, 'v')}, std::pair{u"b", wide}}) {
      VARIANT attribute;
      VariantInit(&attribute);
      EXPECT_EQ(root->getAttribute(Bstr(name).get(), &attribute), S_OK);
      EXPECT_EQ(Utf8({attribute.bstrVal, SysStringLen(attribute.bstrVal)}), value);
      VariantClear(&attribute);
    }
  }
}

TEST_F(NodeKinds, AttributesAreFoundByTheirNameAsWritten) {
  Ptr<IXMLDOMDocument2> document =
      Load(R"(<r xmlns:xsi="urn:xsi" xmlns:xs="urn:xsi" xsi:type="t" type="u" Type="v"/>)");
  Ptr<IXMLDOMElement> root;
  document->get_documentElement(root.put());
  Ptr<IXMLDOMNamedNodeMap> map;
  ASSERT_EQ(root->get_attributes(map.put()), S_OK);
  LONG length = 0;
  EXPECT_EQ(map->get_length(&length), S_OK);
  // The two namespace declarations count along with xsi:type, type and Type.
  EXPECT_EQ(length, 5);
  struct Lookup {
    const char16_t* name;
    const char* value;  // null: absent
  };
  // Matching is by the written name, not by namespace: xs and xsi stand for the same URI, yet
  // xs:type is absent because the attribute was written xsi:type. Case matters too, so type and
  // Type are two attributes and TYPE is none. An empty name is simply not found.
  const Lookup kLookups[] = {
      {u"xsi:type", "t"}, {u"type", "u"},      {u"Type", "v"},          {u"TYPE", nullptr},
      {u"xs:type", nullptr}, {u"xmlns:xsi", "urn:xsi"}, {u"", nullptr},
  };
  for (const Lookup& lookup : kLookups) {
    SCOPED_TRACE(Utf8(lookup.name));
    Bstr name(lookup.name);
    Ptr<IXMLDOMNode> item;
    VARIANT value;
    VariantInit(&value);
    if (lookup.value == nullptr) {
      EXPECT_EQ(map->getNamedItem(name.get(), item.put()), S_FALSE);
      EXPECT_FALSE(item);
      // The element and its map must agree on absence, but the element also sets the value to
      // VT_NULL, as get_nodeValue does for a node without a value.
      EXPECT_EQ(root->getAttribute(name.get(), &value), S_FALSE);
      EXPECT_EQ(value.vt, VT_NULL);
      continue;
    }
    ASSERT_EQ(map->getNamedItem(name.get(), item.put()), S_OK);
    Ptr<IXMLDOMAttribute> attribute = item.As<IXMLDOMAttribute>(IID_IXMLDOMAttribute);
    ASSERT_TRUE(attribute);
    EXPECT_EQ(attribute->get_value(&value), S_OK);
    EXPECT_EQ(Utf8({value.bstrVal, SysStringLen(value.bstrVal)}), lookup.value);
    // Frees the first string before the variant is passed on as an out value again; the next call
    // would otherwise overwrite the pointer to it.
    VariantClear(&value);
    EXPECT_EQ(root->getAttribute(name.get(), &value), S_OK);
    EXPECT_EQ(Utf8({value.bstrVal, SysStringLen(value.bstrVal)}), lookup.value);
    VariantClear(&value);
  }
  Ptr<IXMLDOMNode> item;
  // A null name is treated as one that isn't there and gives S_FALSE, unlike a null out pointer,
  // which gives E_INVALIDARG.
  EXPECT_EQ(map->getNamedItem(nullptr, item.put()), S_FALSE);
  EXPECT_EQ(map->get_item(5, item.put()), S_FALSE);
  EXPECT_EQ(map->get_item(-1, item.put()), S_FALSE);
  EXPECT_FALSE(item);
}

// Names of one length that differ in a single unit, at the start, inside or
// at the end, for short and longer lengths.
TEST_F(NodeKinds, AttributeNamesThatDifferInOneUnitAreTold) {
  for (std::size_t length : {2, 4, 5, 8, 9, 12, 16, 17}) {
    SCOPED_TRACE(length);
    std::string base(length, 'a');
    std::string xml = "<r";
    std::vector<std::string> names;
    std::vector<std::size_t> positions = {0, length / 2, length - 1};
    // For length 2 the positions are 0, 1 and 1, and using both ones would write the same
    // attribute twice, which is not well-formed XML. std::unique drops neighbours only, which is
    // enough as the positions never decrease for lengths of 2 or more.
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (std::size_t at : positions) {
      std::string name = base;
      name[at] = 'b';
      names.push_back(name);
      // The value is the position of the b, so a lookup that matches the wrong name returns a
      // wrong number. Length 4 gives baaa="0", aaba="2" and aaab="3".
      xml += " " + name + "=\"" + std::to_string(at) + "\"";
    }
    Ptr<IXMLDOMDocument2> document = Load(xml + "/>");
    Ptr<IXMLDOMElement> root;
    document->get_documentElement(root.put());
    VARIANT value;
    VariantInit(&value);
    // Widening char by char is valid because the names are plain ASCII.
    auto wide = [](const std::string& text) { return std::u16string(text.begin(), text.end()); };
    // The name made of a's alone differs from each written one in a single unit, so a comparison
    // that skips that unit would wrongly find it.
    EXPECT_EQ(root->getAttribute(Bstr(wide(base)).get(), &value), S_FALSE);
    for (const std::string& name : names) {
      EXPECT_EQ(root->getAttribute(Bstr(wide(name)).get(), &value), S_OK);
      EXPECT_EQ(Utf8({value.bstrVal, SysStringLen(value.bstrVal)}), std::to_string(name.find('b'))) << name;
      VariantClear(&value);
    }
  }
}

TEST_F(NodeKinds, ElementWithoutAttributesHasAnEmptyMap) {
  Ptr<IXMLDOMDocument2> document = Load("<r/>");
  Ptr<IXMLDOMElement> root;
  document->get_documentElement(root.put());
  Ptr<IXMLDOMNamedNodeMap> map;
  ASSERT_EQ(root->get_attributes(map.put()), S_OK);
  // Starts at -1 so that the zero must have been written by the call.
  LONG length = -1;
  EXPECT_EQ(map->get_length(&length), S_OK);
  EXPECT_EQ(length, 0);
  Bstr tag;
  EXPECT_EQ(root->get_tagName(tag.put()), S_OK);
  EXPECT_EQ(tag.utf8(), "r");
}

TEST_F(NodeKinds, DispatchIsNotOffered) {
  Nodes nodes;
  // A nonzero start shows that the count is set to 0 even though the method itself fails with
  // E_NOTIMPL.
  UINT count = 7;
  EXPECT_EQ(nodes.root->GetTypeInfoCount(&count), E_NOTIMPL);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(nodes.document->Invoke(0, IID_IUnknown, 0, 0, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
}

}  // namespace
}  // namespace dom_test
