// The node objects: one IXMLDOMNode implementation over the tree, shared by
// the document, elements, attributes and the other node kinds.
#pragma once

#include <msxml6.h>
#include <qo_com_object.h>

#include "dom_parse.h"
#include "dom_support.h"
#include "dom_tree.h"

namespace qo::dom {

class DomDocument;

// A tree node together with its tree and the document that loaded it. The
// tree may be null only for the document node of an empty document.
struct NodeView {
  DomDocument* document;
  Tree* tree;
  Node* node;

  NodeView At(Node* other) const { return {document, tree, other}; }
};

// The count of an object that a tree hands out (a node, a child list, an
// attribute map), and its memory, which the tree keeps for the next one. One
// thread at a time uses the objects of a document, so the count is a plain
// one; from its first reference to its last the object holds its tree, and
// through it the document. The child list of an empty document has no tree
// and comes from the heap. Such objects are not counted as live objects of
// their own: one left alive keeps its document alive, which is.
template <class Derived>
class TreeObject {
 public:
  TreeObject(const TreeObject&) = delete;
  TreeObject& operator=(const TreeObject&) = delete;

  // A new object of `tree` made from `args` in *out, which is written in
  // every case: S_OK, or E_OUTOFMEMORY.
  template <class Interface, class... Args>
  static HRESULT Make(Tree* tree, Interface** out, Args... args) {
    if (tree != nullptr) return MakeIn(*tree, out, args...);
    *out = nullptr;
    void* memory = nullptr;
    try {
      memory = ::operator new(sizeof(Derived));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    *out = new (memory) Derived(tree, args...);
    return S_OK;
  }
  // Make for an object of a tree that there is. The object nearly always
  // takes the memory of one released before it; new memory is taken out of
  // line (MakeInNew): inline, it makes every object dearer, by 1.1% of the
  // own instructions of a call on a 1 MB document (scripts/measure-instructions).
  template <class Interface, class... Args>
  static HRESULT MakeIn(Tree& tree, Interface** out, Args... args) {
    static_assert(sizeof(Derived) <= Tree::kObjectBytes);
    static_assert(alignof(Derived) <= alignof(std::max_align_t));
    void* memory = tree.TakeKeptObject();
    if (__builtin_expect(memory == nullptr, 0)) return MakeInNew(tree, out, args...);
    return Place(memory, tree, out, args...);
  }

  HRESULT QueryInterfaceImpl(REFIID riid, void** object) {
    return QueryTable(static_cast<Derived*>(this), riid, object);
  }
  ULONG AddRefImpl() { return ++refs_; }
  ULONG ReleaseImpl() {
    ULONG left = --refs_;
    if (left == 0) Free();
    return left;
  }

  Tree* tree() const { return tree_; }

 protected:
  // The tree's user is added by Place, once the object is in *out.
  explicit TreeObject(Tree* tree) : tree_(tree) {}
  ~TreeObject() = default;

 private:
  template <class Interface, class... Args>
  __attribute__((noinline)) static HRESULT MakeInNew(Tree& tree, Interface** out, Args... args) {
    *out = nullptr;
    void* memory = nullptr;
    try {
      memory = tree.TakeObject();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return Place(memory, tree, out, args...);
  }
  template <class Interface, class... Args>
  static HRESULT Place(void* memory, Tree& tree, Interface** out, Args... args) {
    *out = new (memory) Derived(&tree, args...);
    tree.AddUser();
    return S_OK;
  }

  // The tree goes last: giving back the last object may free it.
  void Free() {
    Tree* tree = tree_;
    auto* self = static_cast<Derived*>(this);
    self->~Derived();
    if (tree == nullptr) return ::operator delete(self);
    tree->GiveBackObject(self);
    tree->ReleaseUser();
  }

  Tree* tree_;
  ULONG refs_ = 1;
};

// Object factories. Each writes *out in every case; the object holds the
// tree, and through it the document.
HRESULT WrapNode(const NodeView& view, IXMLDOMNode** out);
// WrapNode for a node of `tree` other than the document node, as every
// child and attribute is: the tree and the node are all that it needs.
HRESULT WrapInTree(Tree& tree, Node* node, IXMLDOMNode** out);
HRESULT WrapAttribute(Tree& tree, Node* attribute, IXMLDOMNode** out);
HRESULT WrapElement(const NodeView& view, IXMLDOMElement** out);
HRESULT NewChildList(Tree* tree, Node* parent, IXMLDOMNodeList** out);
// Every element is in a tree.
HRESULT NewAttributeMap(Tree& tree, Node* element, IXMLDOMNamedNodeMap** out);
HRESULT NewParseError(const ParseError& error, IXMLDOMParseError** out);

// The attribute of an element with this qualified name, exactly as written;
// null for a node that is not an element.
inline Node* FindAttribute(Node& element, std::u16string_view name) {
  if (element.type != NODE_ELEMENT) return nullptr;
  Node* attributes = element.Attributes();
  for (std::uint32_t i = 0; i < element.attributeCount; ++i) {
    if (SameText(attributes[i].name->Qualified(), name)) return &attributes[i];
  }
  return nullptr;
}

namespace node_ops {
HRESULT NodeName(const NodeView& view, ErrorSupport& errors, BSTR* name);
HRESULT NodeValue(const NodeView& view, ErrorSupport& errors, VARIANT* value);
HRESULT NodeType(const NodeView& view, ErrorSupport& errors, DOMNodeType* type);
HRESULT ParentNode(const NodeView& view, ErrorSupport& errors, IXMLDOMNode** parent);
HRESULT ChildNodes(const NodeView& view, ErrorSupport& errors, IXMLDOMNodeList** children);
HRESULT FirstChild(const NodeView& view, ErrorSupport& errors, IXMLDOMNode** child);
HRESULT LastChild(const NodeView& view, ErrorSupport& errors, IXMLDOMNode** child);
HRESULT PreviousSibling(const NodeView& view, ErrorSupport& errors, IXMLDOMNode** sibling);
HRESULT NextSibling(const NodeView& view, ErrorSupport& errors, IXMLDOMNode** sibling);
HRESULT Attributes(const NodeView& view, ErrorSupport& errors, IXMLDOMNamedNodeMap** attributes);
HRESULT HasChildNodes(const NodeView& view, ErrorSupport& errors, VARIANT_BOOL* hasChild);
HRESULT OwnerDocument(const NodeView& view, ErrorSupport& errors, IXMLDOMDocument** document);
HRESULT Text(const NodeView& view, ErrorSupport& errors, BSTR* text);
HRESULT SelectSingleNode(const NodeView& view, ErrorSupport& errors, BSTR query,
                         IXMLDOMNode** result);
HRESULT NamespaceUri(const NodeView& view, ErrorSupport& errors, BSTR* uri);
HRESULT Prefix(const NodeView& view, ErrorSupport& errors, BSTR* prefix);
HRESULT BaseName(const NodeView& view, ErrorSupport& errors, BSTR* name);
}  // namespace node_ops

// QueryInterface of every node object, with the failpoint for the request
// of IXMLDOMAttribute.
template <class Object>
HRESULT QueryNode(Object* object, REFIID riid, void** out) {
  // The armed count first, as QoFailPoint itself would: the IID comparison
  // is then made only while a test arms failpoints.
  if (__builtin_expect(qoFailArmedThreads.load(std::memory_order_relaxed) != 0, 0) &&
      IsEqualIID(riid, IID_IXMLDOMAttribute)) {
    QoFailResult failure = QoFailEvaluate(QoFailOp::QueryAttribute);
    if (failure.hr != S_OK) {
      if (out != nullptr) *out = nullptr;
      return failure.hr;
    }
  }
  return object->QueryInterfaceImpl(riid, out);
}

// IXMLDOMNode and ISupportErrorInfo over Derived::View().
template <class Interface, class Derived>
class NodeMethods : public DispatchStubs<Interface>, public ISupportErrorInfo {
 public:
  HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) override {
    return Do(&node_ops::NodeName, name);
  }
  HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* value) override {
    return Do(&node_ops::NodeValue, value);
  }
  HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) override {
    return Do(&node_ops::NodeType, type);
  }
  HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) override {
    return Do(&node_ops::ParentNode, parent);
  }
  HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** children) override {
    return Do(&node_ops::ChildNodes, children);
  }
  HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode** child) override {
    return Do(&node_ops::FirstChild, child);
  }
  HRESULT STDMETHODCALLTYPE get_lastChild(IXMLDOMNode** child) override {
    return Do(&node_ops::LastChild, child);
  }
  HRESULT STDMETHODCALLTYPE get_previousSibling(IXMLDOMNode** sibling) override {
    return Do(&node_ops::PreviousSibling, sibling);
  }
  HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode** sibling) override {
    return Do(&node_ops::NextSibling, sibling);
  }
  HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** attributes) override {
    return Do(&node_ops::Attributes, attributes);
  }
  HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* hasChild) override {
    return Do(&node_ops::HasChildNodes, hasChild);
  }
  HRESULT STDMETHODCALLTYPE get_ownerDocument(IXMLDOMDocument** document) override {
    return Do(&node_ops::OwnerDocument, document);
  }
  HRESULT STDMETHODCALLTYPE get_text(BSTR* text) override { return Do(&node_ops::Text, text); }
  HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR query, IXMLDOMNode** result) override {
    return node_ops::SelectSingleNode(Self(), errors_, query, result);
  }
  HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* uri) override {
    return Do(&node_ops::NamespaceUri, uri);
  }
  HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefix) override {
    return Do(&node_ops::Prefix, prefix);
  }
  HRESULT STDMETHODCALLTYPE get_baseName(BSTR* name) override {
    return Do(&node_ops::BaseName, name);
  }
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    return errors_.Supports(riid);
  }

 protected:
  NodeView Self() { return static_cast<Derived*>(this)->View(); }

  ErrorSupport errors_;

 private:
  template <class Out>
  HRESULT Do(HRESULT (*op)(const NodeView&, ErrorSupport&, Out*), Out* out) {
    return op(Self(), errors_, out);
  }
};

}  // namespace qo::dom
