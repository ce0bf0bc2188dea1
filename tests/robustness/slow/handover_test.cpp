// Documents that go from thread to thread, as msxml6.h lets a host use
// them: each document, with the nodes, lists, maps and parse error that it
// handed out, is used by one thread at a time and handed to the next through
// a locked queue; several documents are in use on several threads at once;
// a document is reloaded by whichever thread holds it; and the host's last
// reference to each document is released on a thread of its own while the
// thread that used the document last may still be releasing its objects.
// Built with the tsan preset this holds the rule to the plain reference
// counts of the objects a document hands out.
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qo_test_com.h"
#include "qo_test_xml.h"
#include "robustness_support.h"

namespace {

using qo_test::IXMLDOMDocument2Ptr;
using qo_test::IXMLDOMElementPtr;
using qo_test::IXMLDOMNodeListPtr;
using qo_test::IXMLDOMNodePtr;
_COM_SMARTPTR_TYPEDEF(IXMLDOMNamedNodeMap, IID_IXMLDOMNamedNodeMap);
_COM_SMARTPTR_TYPEDEF(IXMLDOMParseError, IID_IXMLDOMParseError);

std::u16string Text(const _bstr_t& text) {
  const WCHAR* units = text;
  return units != nullptr ? units : u"";
}

// What a thread reads of a document through the objects it holds: the
// names of the root's children, each with its first attribute's value, and
// what the last load reported.
std::u16string Summary(IXMLDOMNodeList* children, IXMLDOMParseError* error) {
  std::u16string out;
  LONG count = 0;
  children->get_length(&count);
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMNodePtr child;
    children->get_item(i, &child);
    _bstr_t name;
    child->get_nodeName(name.GetAddress());
    out += Text(name);
    IXMLDOMNamedNodeMapPtr attributes;
    if (child->get_attributes(&attributes) != S_OK || attributes == nullptr) continue;
    IXMLDOMNodePtr first;
    if (attributes->get_item(0, &first) != S_OK) continue;
    _variant_t value;
    first->get_nodeValue(&value);
    if (value.vt == VT_BSTR) out += u"=" + Text(_bstr_t(value.bstrVal)) + u";";
  }
  LONG code = 0;
  error->get_errorCode(&code);
  out += u" error ";
  for (char digit : std::to_string(code)) out += static_cast<char16_t>(digit);
  return out;
}

// A document and the objects taken from it, which travel together.
struct Held {
  IXMLDOMDocument2Ptr document;
  IXMLDOMElementPtr root;
  IXMLDOMNodeListPtr children;
  IXMLDOMParseErrorPtr error;
  std::string xml;
  std::u16string expected;
  int round = 0;
};

// Takes fresh objects from the document, releasing those held.
void TakeObjects(Held& held) {
  held.children = nullptr;
  held.root = nullptr;
  held.error = nullptr;
  held.document->get_documentElement(&held.root);
  held.root->get_childNodes(&held.children);
  held.document->get_parseError(&held.error);
}

void Reload(Held& held) {
  VARIANT_BOOL loaded = VARIANT_FALSE;
  held.document->loadXML(_bstr_t(held.xml.c_str()), &loaded);
  EXPECT_EQ(loaded, VARIANT_TRUE);
}

// A queue whose lock is the hand-over between the thread that puts a
// document in and the one that takes it out.
template <class Item>
class Queue {
 public:
  void Put(Item item) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      items_.push_back(std::move(item));
    }
    ready_.notify_one();
  }
  // Null once the queue is closed and empty.
  std::optional<Item> Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return closed_ || !items_.empty(); });
    if (items_.empty()) return std::nullopt;
    Item item = std::move(items_.front());
    items_.pop_front();
    return item;
  }
  void Close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Item> items_;
  bool closed_ = false;
};

constexpr int kThreads = 4;
constexpr int kDocuments = 8;
constexpr int kRounds = 200;

struct Relay {
  std::array<Queue<Held>, kThreads> workers;
  Queue<IXMLDOMDocument2Ptr> releases;
  std::mutex doneMutex;
  int done = 0;
};

// One round on the thread that holds the document: read through the
// objects that came with it, take new ones (the old ones are released here,
// on another thread than made them), now and then reload.
void Step(Held& held) {
  if (held.round % 7 == 3) Reload(held);
  if (held.round % 2 == 0) TakeObjects(held);
  if (Summary(held.children, held.error) != held.expected) ADD_FAILURE() << "round " << held.round;
  ++held.round;
}

// The document's last round: its reference goes to the releasing thread
// while this one still reads through, and then releases, the other objects.
void Finish(Relay& relay, Held& held) {
  relay.releases.Put(std::move(held.document));
  EXPECT_EQ(Summary(held.children, held.error), held.expected);
  held = Held{};
  std::lock_guard<std::mutex> lock(relay.doneMutex);
  if (++relay.done == kDocuments) {
    for (auto& queue : relay.workers) queue.Close();
    relay.releases.Close();
  }
}

void Work(Relay& relay, int index) {
  qo_test::ComScope com;
  while (std::optional<Held> held = relay.workers[index].Take()) {
    Step(*held);
    if (held->round == kRounds) {
      Finish(relay, *held);
      continue;
    }
    // The next holder depends on the document and the round, so that every
    // thread takes every document now and then.
    int next = (index + 1 + held->round % 3) % kThreads;
    relay.workers[next].Put(std::move(*held));
  }
}

void ReleaseAll(Relay& relay) {
  qo_test::ComScope com;
  while (std::optional<IXMLDOMDocument2Ptr> document = relay.releases.Take()) *document = nullptr;
}

TEST(Concurrency, DocumentsGoFromThreadToThreadOneAtATime) {
  qo_test::ComScope com;
  const qo_test::LiveCounts live;
  Relay relay;
  const std::string documents[] = {qo_robust::FullTicket(), qo_robust::FullCapabilities()};
  for (int i = 0; i < kDocuments; ++i) {
    Held held;
    held.xml = documents[i % 2];
    held.document = qo_test::LoadDocument(held.xml);
    ASSERT_NE(held.document, nullptr);
    TakeObjects(held);
    held.expected = Summary(held.children, held.error);
    ASSERT_NE(held.expected.find(u";"), std::u16string::npos);
    relay.workers[i % kThreads].Put(std::move(held));
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(Work, std::ref(relay), i);
  threads.emplace_back(ReleaseAll, std::ref(relay));
  for (std::thread& thread : threads) thread.join();
  live.ExpectUnchanged();
}

}  // namespace
