// selectSingleNode's XPath subset and the properties that it depends on.
#include "dom_fixture.h"

namespace dom_test {
namespace {

// The root is the one element without a name attribute, so Select reports it by its node name.
// Feature A holds only psf options and feature B only a psk one, so a search for a psk option has
// to go on past the first parent. The element bare is in no namespace, while d has no prefix
// either but is in urn:psf through its own default declaration.
const char kCapabilities[] = R"(<psf:PrintCapabilities xmlns:psf="urn:psf" xmlns:psk="urn:psk">
  <psf:Feature name="A"><psf:Option name="A1"/><psf:Option name="A2"/></psf:Feature>
  <psf:Feature name="B"><psk:Option name="B1"/></psf:Feature>
  <bare name="bare"/>
  <d xmlns="urn:psf" name="d"/>
  <psk:Extra name="extra"/>
</psf:PrintCapabilities>)";

// Returns setProperty's result unchecked, so that a test can also expect a refusal. The string is
// allocated with an explicit length because a string_view need not end in a null. The variant owns
// it until VariantClear, which runs whether the call succeeded or not.
HRESULT SetNamespaces(IXMLDOMDocument2* document, std::u16string_view declarations) {
  Bstr name(u"SelectionNamespaces");
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocStringLen(declarations.data(), static_cast<UINT>(declarations.size()));
  HRESULT hr = document->setProperty(name.get(), value);
  VariantClear(&value);
  return hr;
}

// "name" attribute of the selected node, "S_FALSE", or "E_FAIL".
std::string Select(IXMLDOMNode* context, std::u16string_view query) {
  Bstr text(query);
  Ptr<IXMLDOMNode> found;
  HRESULT hr = context->selectSingleNode(text.get(), found.put());
  // A node handed out together with S_FALSE or E_FAIL gives a string that no test expects, so each
  // comparison with "S_FALSE" or "E_FAIL" also checks that the out pointer stayed null.
  if (hr == S_FALSE) return found ? "S_FALSE with a node" : "S_FALSE";
  if (hr == E_FAIL) return found ? "E_FAIL with a node" : "E_FAIL";
  if (hr != S_OK) return "unexpected result";
  Ptr<IXMLDOMElement> element = found.As<IXMLDOMElement>(IID_IXMLDOMElement);
  if (!element) return "not an element";
  Bstr attribute(u"name");
  VARIANT value;
  VariantInit(&value);
  element->getAttribute(attribute.get(), &value);
  // Without a name attribute the value is no BSTR and the node name stands in: the root of
  // kCapabilities comes back as "psf:PrintCapabilities", the first Feature as "A".
  std::string name = value.vt == VT_BSTR ? Utf8({value.bstrVal, SysStringLen(value.bstrVal)}) : NameOf(found.get());
  VariantClear(&value);
  return name;
}

// Binds f and k to the URIs that the document itself binds to psf and psk. As the prefixes differ,
// a selection that compared prefixes instead of URIs would find nothing. The default declaration
// is there to show that unprefixed names in a query ignore it.
class Selection : public DomTest {
 protected:
  void SetUp() override {
    document_ = Load(kCapabilities);
    ASSERT_EQ(SetNamespaces(document_.get(), u"xmlns:f='urn:psf' xmlns:k=\"urn:psk\" xmlns='urn:psf'"), S_OK);
  }
  // Googletest destroys the fixture's members only after TearDown, so the document is released by
  // hand to be gone before the base class's TearDown runs.
  void TearDown() override {
    document_.reset();
    DomTest::TearDown();
  }
  // Borrowed: no reference is added, so the pointer is good only while document_ holds the
  // document.
  IXMLDOMNode* Document() { return document_.get(); }

  Ptr<IXMLDOMDocument2> document_;
};

// S_FALSE means a valid query without a match, E_FAIL a query that cannot be used. The two last
// rows show the difference: xml counts as bound without a declaration, so its query merely finds
// nothing, while psf is unknown to SelectionNamespaces and fails although the document declares
// it.
TEST_F(Selection, MatchesByNamespaceUriAndLocalName) {
  struct Case {
    const char16_t* query;
    const char* expected;
  };
  const Case kCases[] = {
      {u"f:PrintCapabilities", "psf:PrintCapabilities"},
      {u"f:PrintCapabilities/f:Feature", "A"},
      {u"f:PrintCapabilities/f:Feature/f:Option", "A1"},
      // The first match in document order, under the second parent.
      {u"f:PrintCapabilities/f:Feature/k:Option", "B1"},
      {u" child::f:PrintCapabilities / child :: f:Feature ", "A"},
      {u"f:PrintCapabilities/*", "A"},
      {u"*/k:*", "extra"},
      {u"f:PrintCapabilities/bare", "bare"},
      // An unprefixed test matches only names in no namespace, whatever the
      // default namespace of the document or of SelectionNamespaces.
      {u"f:PrintCapabilities/d", "S_FALSE"},
      {u"f:PrintCapabilities/f:d", "d"},
      {u"f:Missing", "S_FALSE"},
      {u"f:PrintCapabilities/f:Feature/f:Option/f:Deeper", "S_FALSE"},
      {u"xml:PrintCapabilities", "S_FALSE"},
      // The prefix of the document does not count, only what it is bound to.
      {u"psf:PrintCapabilities", "E_FAIL"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Utf8(c.query));
    EXPECT_EQ(Select(Document(), c.query), c.expected);
  }
}

// The first step looks at the children of the context, not at the context itself: from the root,
// f:Feature is found but f:PrintCapabilities, the root's own name, is not. The last context is the
// first item of the root's attribute map, where even * finds no element.
TEST_F(Selection, WorksFromEveryContext) {
  Ptr<IXMLDOMElement> root;
  document_->get_documentElement(root.put());
  EXPECT_EQ(Select(root.get(), u"f:Feature/k:Option"), "B1");
  EXPECT_EQ(Select(root.get(), u"f:PrintCapabilities"), "S_FALSE");
  Ptr<IXMLDOMNode> text;
  Ptr<IXMLDOMNamedNodeMap> map;
  root->get_attributes(map.put());
  map->get_item(0, text.put());
  EXPECT_EQ(Select(text.get(), u"*"), "S_FALSE");
}

// Most of these are XPath outside the subset or malformed. The last one, u:PrintCapabilities, has
// a valid form and fails only because u is not declared.
TEST_F(Selection, OtherExpressionsFailWithErrorInformation) {
  const char16_t* kQueries[] = {
      u"",  u"   ", u"/f:PrintCapabilities", u"//f:Feature", u"f:PrintCapabilities//f:Feature",
      u"f:PrintCapabilities/f:Feature[1]", u"f:PrintCapabilities/@name", u"parent::f:x", u"text()",
      u".", u"..", u"f:a|f:b", u"f:", u"f:*x", u"f:a/", u"1a", u"f :a", u"count(f:a)", u"$v",
      u"u:PrintCapabilities",
  };
  Ptr<IXMLDOMElement> root;
  document_->get_documentElement(root.put());
  for (IXMLDOMNode* context : {Document(), static_cast<IXMLDOMNode*>(root.get())}) {
    for (const char16_t* query : kQueries) {
      SCOPED_TRACE(Utf8(query));
      // Error information belongs to the thread and outlives a call, so it is cleared first;
      // otherwise the description of the previous query could satisfy the check below.
      qo_test::ClearErrorInfo();
      EXPECT_EQ(Select(context, query), "E_FAIL");
      // The failing method is one of IXMLDOMNode, and the error has to be reported for that
      // interface alone, even when the context is an element.
      EXPECT_EQ(SupportsErrorInfo(context, IID_IXMLDOMNode), S_OK);
      EXPECT_EQ(SupportsErrorInfo(context, IID_IXMLDOMElement), S_FALSE);
      EXPECT_FALSE(TakeErrorDescription().empty());
    }
  }
  Ptr<IXMLDOMNode> found;
  // A null BSTR stands for an empty string in COM, so it must fail like u"" does. The call is made
  // directly because Select passes a Bstr built from its query.
  EXPECT_EQ(root->selectSingleNode(nullptr, found.put()), E_FAIL);
  EXPECT_FALSE(found);
  EXPECT_EQ(TakeErrorDescription(), "The query is empty.");
}

// The query text stays the same while the meaning of x changes. Bound to urn:psf, x:Extra matches
// nothing, and the second call repeats that with the query already seen. Bound to urn:psk it must
// find "extra", and with no declarations it must fail. A cache keyed on the text alone would keep
// giving the first answer.
TEST_F(Selection, ChangedNamespacesAreUsedByCachedQueries) {
  const char16_t kQuery[] = u"f:PrintCapabilities/x:Extra";
  ASSERT_EQ(SetNamespaces(document_.get(), u"xmlns:f='urn:psf' xmlns:x='urn:psf'"), S_OK);
  EXPECT_EQ(Select(Document(), kQuery), "S_FALSE");
  EXPECT_EQ(Select(Document(), kQuery), "S_FALSE");
  ASSERT_EQ(SetNamespaces(document_.get(), u"xmlns:f='urn:psf' xmlns:x='urn:psk'"), S_OK);
  EXPECT_EQ(Select(Document(), kQuery), "extra");
  ASSERT_EQ(SetNamespaces(document_.get(), u""), S_OK);
  EXPECT_EQ(Select(Document(), kQuery), "E_FAIL");
}

// A reload frees the old tree, whose memory a later one reuses: the tree
// after next takes the block of the one that a cached query last matched
// in, where another name now stands at the matched name's address. Nodes of
// an old tree kept alive are still selected from by their own names.
TEST_F(Selection, MatchesOnlyByTheNamesOfTheContextsOwnTree) {
  // Loads into the same document object, so the SelectionNamespaces from SetUp stay in force and a
  // query seen earlier can still be cached.
  auto reload = [&](std::u16string_view xml) {
    Bstr text(xml);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    return document_->loadXML(text.get(), &loaded);
  };
  // The two texts have equal length and differ in one letter, so that their trees can place the
  // differing names at the same address.
  const char16_t kFeature[] = u"<psf:Root xmlns:psf='urn:psf'><psf:Feature name='f'/></psf:Root>";
  const char16_t kFeaturf[] = u"<psf:Root xmlns:psf='urn:psf'><psf:Featurf name='g'/></psf:Root>";
  const char16_t kQuery[] = u"f:Root/f:Feature";
  ASSERT_EQ(reload(kFeature), S_OK);
  EXPECT_EQ(Select(Document(), kQuery), "f");
  // No query runs on this tree, so what the cached query last matched in is still the tree before
  // it.
  ASSERT_EQ(reload(kFeature), S_OK);
  ASSERT_EQ(reload(kFeaturf), S_OK);
  EXPECT_EQ(Select(Document(), kQuery), "S_FALSE");
  EXPECT_EQ(Select(Document(), u"f:Root/f:Featurf"), "g");
  Ptr<IXMLDOMElement> oldRoot;
  // Holding the root keeps its tree alive across the next reload. The queries then switch between
  // the old and the new tree and back, and each must answer from the names of its own context.
  document_->get_documentElement(oldRoot.put());
  ASSERT_EQ(reload(kFeature), S_OK);
  EXPECT_EQ(Select(Document(), kQuery), "f");
  EXPECT_EQ(Select(oldRoot.get(), u"f:Feature"), "S_FALSE");
  EXPECT_EQ(Select(oldRoot.get(), u"f:Featurf"), "g");
  EXPECT_EQ(Select(Document(), kQuery), "f");
}

// Repeating a prefix is not an error. If the first declaration won, f would mean urn:none and the
// result would be "S_FALSE".
TEST_F(Selection, LaterDeclarationOfAPrefixWins) {
  ASSERT_EQ(SetNamespaces(document_.get(), u"xmlns:f='urn:none' xmlns:f='urn:psf'"), S_OK);
  EXPECT_EQ(Select(Document(), u"f:PrintCapabilities/f:Feature"), "A");
}

using Properties = DomTest;

TEST_F(Properties, Defaults) {
  Ptr<IXMLDOMDocument2> document = NewDocument();
  // Starts as the opposite of the expected default, so a getter that returned S_OK without writing
  // would be noticed.
  VARIANT_BOOL flag = VARIANT_FALSE;
  EXPECT_EQ(document->get_async(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(document->put_async(VARIANT_FALSE), S_OK);
  EXPECT_EQ(document->get_async(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(document->get_preserveWhiteSpace(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  Ptr<IXMLDOMElement> root;
  EXPECT_EQ(document->get_documentElement(root.put()), S_FALSE);
  EXPECT_EQ(Walk(document.get()), "#document\n");
}

// Blanks may surround the declarations and the equals sign, and either quote will do, but two
// declarations need a blank between them and a prefix needs a URI that is not empty. Property
// names are case-sensitive. Each row gets a new document, so no row depends on what another one
// set.
TEST_F(Properties, SetPropertyAcceptsOnlyWellFormedValues) {
  struct Case {
    const char16_t* name;
    const char16_t* value;  // null: a VT_I4 value
    HRESULT expected;
  };
  const Case kCases[] = {
      {u"SelectionLanguage", u"XPath", S_OK},
      {u"SelectionLanguage", u"XSLPattern", E_INVALIDARG},
      {u"SelectionLanguage", nullptr, E_INVALIDARG},
      {u"SelectionNamespaces", u"", S_OK},
      {u"SelectionNamespaces", u" xmlns:a = 'u'\n\txmlns:b=\"v\" xmlns='w' ", S_OK},
      {u"SelectionNamespaces", u"xmlns:a='u'xmlns:b='v'", E_INVALIDARG},
      {u"SelectionNamespaces", u"xmlns:a=u", E_INVALIDARG},
      {u"SelectionNamespaces", u"xmlns:a='u", E_INVALIDARG},
      {u"SelectionNamespaces", u"xmlns:a=\"u'", E_INVALIDARG},
      {u"SelectionNamespaces", u"xmlnsa='u'", E_INVALIDARG},
      {u"SelectionNamespaces", u"xmlns:='u'", E_INVALIDARG},
      {u"SelectionNamespaces", u"xmlns:a=''", E_INVALIDARG},
      {u"SelectionNamespaces", u"a='u'", E_INVALIDARG},
      {u"SelectionNamespaces", nullptr, E_INVALIDARG},
      {u"selectionnamespaces", u"", E_INVALIDARG},
      {u"ProhibitDTD", u"", E_INVALIDARG},
      {u"", u"", E_INVALIDARG},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Utf8(c.name) + " = " + (c.value == nullptr ? "(number)" : Utf8(c.value)));
    Ptr<IXMLDOMDocument2> document = NewDocument();
    Bstr name(c.name);
    VARIANT value;
    VariantInit(&value);
    if (c.value == nullptr) {
      value.vt = VT_I4;
      value.lVal = 1;
    } else {
      value.vt = VT_BSTR;
      value.bstrVal = SysAllocString(c.value);
    }
    qo_test::ClearErrorInfo();
    EXPECT_EQ(document->setProperty(name.get(), value), c.expected);
    VariantClear(&value);
    // Checked in both directions: a refusal must leave error information with a description, and a
    // success must leave neither.
    bool failed = FAILED(c.expected);
    EXPECT_EQ(SupportsErrorInfo(document.get(), IID_IXMLDOMDocument2), failed ? S_OK : S_FALSE);
    EXPECT_EQ(TakeErrorDescription().empty(), !failed);
  }
}

// The declarations come back character for character, with the double blank and both kinds of
// quotes, and the refused "xmlns:broken" in between must not have replaced them. SelectionLanguage
// reads "XPath" without having been set.
TEST_F(Properties, GetPropertyReturnsWhatWasSet) {
  Ptr<IXMLDOMDocument2> document = NewDocument();
  const char16_t kDeclarations[] = u"xmlns:a='urn:a'  xmlns:b=\"urn:b\"";
  ASSERT_EQ(SetNamespaces(document.get(), kDeclarations), S_OK);
  ASSERT_EQ(SetNamespaces(document.get(), u"xmlns:broken"), E_INVALIDARG);
  struct Case {
    const char16_t* name;
    const char* value;
  };
  for (const Case& c : {Case{u"SelectionNamespaces", "xmlns:a='urn:a'  xmlns:b=\"urn:b\""},
                        Case{u"SelectionLanguage", "XPath"}}) {
    Bstr name(c.name);
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(document->getProperty(name.get(), &value), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(Utf8({value.bstrVal, SysStringLen(value.bstrVal)}), c.value);
    VariantClear(&value);
  }
  Bstr unknown(u"Unknown");
  VARIANT value;
  VariantInit(&value);
  EXPECT_EQ(document->getProperty(unknown.get(), &value), E_INVALIDARG);
  // A failed read leaves the caller's variant empty, so there is nothing to clear.
  EXPECT_EQ(value.vt, VT_EMPTY);
}

}  // namespace
}  // namespace dom_test
