// Objects keep what they point into alive, in any order of release, across
// reloads and on many threads at once.
#include "dom_fixture.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace dom_test {
namespace {

// Releases, reloads and shares documents in orders that a tree owned by its document pointer alone
// would not survive, then reads through the pointers that remain. The single-threaded tests load
// kSmall and compare a Walk with kSmallWalk, so the two must change together. One threaded test
// passes a single document around under a mutex; the other loads separate documents side by side
// without a lock. Worker threads count mismatches, and the main thread checks the count after
// joining them.
const char kSmall[] = "<p:r xmlns:p='urn:p' a='1'><c>t</c><!--n--></p:r>";
const char kSmallWalk[] =
    "<p:r {urn:p} xmlns:p {http://www.w3.org/2000/xmlns/}=\"urn:p\" a=\"1\">\n"
    "  <c>\n"
    "    T\"t\"\n"
    "  #\"n\"\n";

using Lifetime = DomTest;

TEST_F(Lifetime, NodeOutlivesItsDocument) {
  Ptr<IXMLDOMElement> root;
  Ptr<IXMLDOMNode> attribute;
  {
    Ptr<IXMLDOMDocument2> document = Load(kSmall);
    ASSERT_EQ(document->get_documentElement(root.put()), S_OK);
    Ptr<IXMLDOMNamedNodeMap> map;
    root->get_attributes(map.put());
    // Index 1, because the declaration xmlns:p stands first, at 0, as in kSmallWalk.
    map->get_item(1, attribute.put());
  }
  EXPECT_EQ(NameOf(root.get()), "p:r");
  EXPECT_EQ(Walk(root.get()), kSmallWalk);
  EXPECT_EQ(NameOf(attribute.get()), "a");
  Ptr<IXMLDOMNode> parent;
  ASSERT_EQ(root->get_parentNode(parent.put()), S_OK);
  EXPECT_EQ(NameOf(parent.get()), "#document");
  root.reset();
  EXPECT_EQ(TextOf(attribute.get()), "1");
}

TEST_F(Lifetime, DocumentOutlivesItsNodes) {
  Ptr<IXMLDOMDocument2> document = Load(kSmall);
  {
    Ptr<IXMLDOMElement> root;
    document->get_documentElement(root.put());
    Ptr<IXMLDOMNodeList> children;
    root->get_childNodes(children.put());
  }
  Ptr<IXMLDOMElement> root;
  ASSERT_EQ(document->get_documentElement(root.put()), S_OK);
  EXPECT_EQ(Walk(root.get()), kSmallWalk);
}

TEST_F(Lifetime, ReloadKeepsOldNodesUsable) {
  Ptr<IXMLDOMDocument2> document = Load(kSmall);
  Ptr<IXMLDOMElement> oldRoot;
  document->get_documentElement(oldRoot.put());
  Ptr<IXMLDOMNodeList> oldChildren;
  oldRoot->get_childNodes(oldChildren.put());
  Ptr<IXMLDOMNamedNodeMap> oldMap;
  oldRoot->get_attributes(oldMap.put());

  Bstr xml(u"<new><x/></new>");
  VARIANT_BOOL loaded = VARIANT_FALSE;
  ASSERT_EQ(document->loadXML(xml.get(), &loaded), S_OK);
  Ptr<IXMLDOMElement> newRoot;
  document->get_documentElement(newRoot.put());
  EXPECT_EQ(NameOf(newRoot.get()), "new");

  EXPECT_EQ(Walk(oldRoot.get()), kSmallWalk);
  LONG length = 0;
  oldChildren->get_length(&length);
  // These are c and the comment. The reloaded root has one child, so a length of 1 would mean that
  // the list follows the new tree.
  EXPECT_EQ(length, 2);
  Ptr<IXMLDOMNode> item;
  oldChildren->get_item(0, item.put());
  EXPECT_EQ(NameOf(item.get()), "c");
  Bstr name(u"a");
  ASSERT_EQ(oldMap->getNamedItem(name.get(), item.put()), S_OK);
  EXPECT_EQ(TextOf(item.get()), "1");
  // A failed load drops the current tree, not the old one in use.
  ASSERT_EQ(document->loadXML(name.get(), &loaded), S_FALSE);
  // The text that failed to load was the bare "a". The failure took newRoot's tree away from the
  // document, so both roots now have to stand without it.
  document.reset();
  EXPECT_EQ(Walk(oldRoot.get()), kSmallWalk);
  EXPECT_EQ(NameOf(newRoot.get()), "new");
}

// One thread at a time uses the objects of a document, though not always
// the same one: threads take turns taking a node and releasing one that
// another thread took, so that the document's last node goes and its first
// comes back on one thread after another.
TEST_F(Lifetime, NodesOfOneDocumentPassBetweenThreads) {
  Ptr<IXMLDOMDocument2> document = Load(kSmall);
  std::mutex turn;
  // Owns one reference, passed on with the pointer: whoever swaps it out must release it.
  IXMLDOMNode* handedOver = nullptr;
  int mismatches = 0;
  auto takeAndHandOver = [&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (int i = 0; i < 500; ++i) {
      // Declared before the smart pointers, so destroyed after them: root and children are
      // released while the turn still lasts.
      std::lock_guard<std::mutex> lock(turn);
      Ptr<IXMLDOMElement> root;
      Ptr<IXMLDOMNodeList> children;
      IXMLDOMNode* child = nullptr;
      if (document->get_documentElement(root.put()) != S_OK ||
          root->get_childNodes(children.put()) != S_OK || children->get_item(0, &child) != S_OK) {
        ++mismatches;
        continue;
      }
      // The first turn finds null and releases nothing; a later one releases its predecessor's
      // node. Over 4 times 500 successful turns, 1999 nodes are released here and the last is left
      // for the final thread.
      IXMLDOMNode* other = std::exchange(handedOver, child);
      if (other == nullptr) continue;
      if (NameOf(other) != "c") ++mismatches;
      other->Release();
    }
    CoUninitialize();
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(takeAndHandOver);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, 0);
  // The document's last references go on a thread that did not load it.
  std::thread([&] {
    // With the document pointer gone first, handedOver is the test's last pointer into the tree.
    document.reset();
    EXPECT_EQ(NameOf(handedOver), "c");
    handedOver->Release();
  }).join();
}

// 40 features of 5 options give 200 values, f * 100 + o, from 0 to 3904. The first, 0, is what the
// threaded test selects.
std::string LargerDocument() {
  std::string xml =
      "<?xml version='1.0' encoding='UTF-8'?>\n<psf:PrintCapabilities xmlns:psf='urn:psf' "
      "xmlns:psk='urn:psk' xmlns:xsi='urn:xsi' version='1'>\n";
  for (int f = 0; f < 40; ++f) {
    xml += "  <psf:Feature name='psk:F" + std::to_string(f) + "'>\n    <!-- feature " + std::to_string(f) + " -->\n";
    for (int o = 0; o < 5; ++o) {
      xml += "    <psf:Option name='psk:O" + std::to_string(o) + "'><psf:ScoredProperty name='psk:S'>"
             "<psf:Value xsi:type='xsd:integer'>" + std::to_string(f * 100 + o) + "</psf:Value>"
             "</psf:ScoredProperty></psf:Option>\n";
    }
    xml += "  </psf:Feature>\n";
  }
  return xml + "</psf:PrintCapabilities>\n";
}

TEST_F(Lifetime, DocumentsOnManyThreadsAreIndependent) {
  const std::string xml = LargerDocument();
  const std::string expected = Walk(Load(xml).get());
  // An empty or truncated Walk would compare equal in the threads too, so the expected text has to
  // show a plausible size first.
  ASSERT_GT(expected.size(), xml.size() / 2);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      for (int i = 0; i < 8; ++i) {
        HRESULT hr = E_FAIL;
        Ptr<IXMLDOMDocument2> document = Load(xml, &hr);
        Bstr name(u"SelectionNamespaces");
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        // The query's prefix f need not be the document's psf; both stand for urn:psf.
        value.bstrVal = SysAllocString(u"xmlns:f='urn:psf'");
        document->setProperty(name.get(), value);
        VariantClear(&value);
        Bstr query(u"f:PrintCapabilities/f:Feature/f:Option/f:ScoredProperty/f:Value");
        Ptr<IXMLDOMNode> found;
        bool selected = document->selectSingleNode(query.get(), found.put()) == S_OK && TextOf(found.get()) == "0";
        if (hr != S_OK || !selected || Walk(document.get()) != expected) ++mismatches;
      }
      // Each document is released at the end of its pass, so none is left when COM is closed for
      // the thread.
      CoUninitialize();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace dom_test
