/*
 * Implements the node objects handed out over a parsed tree, one wrapper class for elements, one
 * for attributes and one for the remaining kinds below the document. An interface call goes
 * through NodeMethods, which builds a NodeView and passes it to a function in node_ops; that
 * function runs Enter first and goes on only on S_OK. Results that are nodes go back through the
 * Wrap functions, which pick the class from the node's type. Wrappers keep no copy of the content:
 * they point at a node, and the tree they hold keeps that node alive.
 */
#include <climits>
#include <new>

#include "dom_document.h"
#include "dom_node.h"

namespace qo::dom {
namespace {

// The state of every node object other than the document: the node, in
// the tree that the object holds.
template <class Interface, class Derived>
class NodeObject : public TreeObject<Derived>, public NodeMethods<Interface, Derived> {
 public:
  NodeObject(Tree* tree, Node* node) : TreeObject<Derived>(tree), node_(node) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // QueryNode needs the final class, because the lookup behind it uses Derived's own interface
    // table.
    return QueryNode(static_cast<Derived*>(this), riid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return this->AddRefImpl(); }
  ULONG STDMETHODCALLTYPE Release() override { return this->ReleaseImpl(); }

  // Built anew for each call. The document is reached through the tree, so the tree must not be
  // null here.
  NodeView View() const { return {this->tree()->owner(), this->tree(), node_}; }

 protected:
  Node* node_;
};

// Text, CDATA sections, comments and processing instructions.
class DomPlainNode final : public NodeObject<IXMLDOMNode, DomPlainNode> {
 public:
  using NodeObject::NodeObject;
  // Each entry does its own cast: ISupportErrorInfo is a separate base of NodeMethods, so its
  // pointer is not the IXMLDOMNode one.
  static constexpr InterfaceEntry<DomPlainNode> kInterfaces[] = {
      {&IID_IXMLDOMNode, &CastTo<DomPlainNode, IXMLDOMNode>},
      {&IID_IDispatch, &CastTo<DomPlainNode, IDispatch>},
      {&IID_ISupportErrorInfo, &CastTo<DomPlainNode, ISupportErrorInfo>},
  };
};

class DomElement final : public NodeObject<IXMLDOMElement, DomElement> {
 public:
  using NodeObject::NodeObject;
  static constexpr InterfaceEntry<DomElement> kInterfaces[] = {
      {&IID_IXMLDOMElement, &CastTo<DomElement, IXMLDOMElement>},
      {&IID_IXMLDOMNode, &CastTo<DomElement, IXMLDOMNode>},
      {&IID_IDispatch, &CastTo<DomElement, IDispatch>},
      {&IID_ISupportErrorInfo, &CastTo<DomElement, ISupportErrorInfo>},
  };

  HRESULT STDMETHODCALLTYPE get_tagName(BSTR* name) override {
    if (HRESULT hr = Enter({errors_, IID_IXMLDOMElement}, name); hr != S_OK) return hr;
    return MakeBstr(node_->name->Qualified(), name);
  }
  HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) override {
    if (HRESULT hr = Enter({errors_, IID_IXMLDOMElement}, value); hr != S_OK) return hr;
    const Node* attribute = FindAttribute(*node_, ViewOf(name));
    // A missing attribute is VT_NULL with S_FALSE, which tells it apart from one that is present
    // but empty. S_FALSE passes SUCCEEDED, so callers have to look at the code or the variant
    // type.
    if (attribute == nullptr) {
      value->vt = VT_NULL;
      return S_FALSE;
    }
    return MakeBstrVariant(attribute->Text(), value);
  }
};

class DomAttribute final : public NodeObject<IXMLDOMAttribute, DomAttribute> {
 public:
  using NodeObject::NodeObject;
  static constexpr InterfaceEntry<DomAttribute> kInterfaces[] = {
      {&IID_IXMLDOMAttribute, &CastTo<DomAttribute, IXMLDOMAttribute>},
      {&IID_IXMLDOMNode, &CastTo<DomAttribute, IXMLDOMNode>},
      {&IID_IDispatch, &CastTo<DomAttribute, IDispatch>},
      {&IID_ISupportErrorInfo, &CastTo<DomAttribute, ISupportErrorInfo>},
  };

  HRESULT STDMETHODCALLTYPE get_name(BSTR* name) override {
    if (HRESULT hr = Enter({errors_, IID_IXMLDOMAttribute}, name); hr != S_OK) return hr;
    return MakeBstr(node_->name->Qualified(), name);
  }
  // Uses a failpoint of its own, so a test can fail this call without failing get_nodeValue on the
  // same attribute.
  HRESULT STDMETHODCALLTYPE get_value(VARIANT* value) override {
    if (HRESULT hr = Enter({errors_, IID_IXMLDOMAttribute, QoFailOp::AttributeValue}, value); hr != S_OK) {
      return hr;
    }
    return MakeBstrVariant(node_->Text(), value);
  }
};

// Names of the node kinds that have no name of their own.
struct KindName {
  DOMNodeType type;
  std::u16string_view name;
};
constexpr KindName kKindNames[] = {
    {NODE_TEXT, u"#text"},
    {NODE_CDATA_SECTION, u"#cdata-section"},
    {NODE_COMMENT, u"#comment"},
    {NODE_DOCUMENT, u"#document"},
};

// A node's own name wins; the table serves only nodes without one. A nameless kind that is not in
// the table gets an empty name, not an error.
std::u16string_view NameOf(const Node& node) {
  if (node.name != nullptr) return node.name->Qualified();
  for (const KindName& kind : kKindNames) {
    if (kind.type == node.type) return kind.name;
  }
  return {};
}

// Kinds whose value is their text; the others have none.
bool HasValue(const Node& node) { return !node.IsContainer(); }

// Elements, attributes and processing instructions have names with a
// prefix, a local name and a namespace.
bool IsNamed(const Node& node) { return node.name != nullptr; }

// The node after `current` in document order, below `root`.
const Node* NextBelow(const Node* current, const Node& root) {
  // Goes down first, then to the next sibling, then up until an ancestor has one. In
  // <a><b>x</b>y</a> with root a, the steps are b, x, then from x up to b and across to y, then up
  // to a and null. The loop stops at the root before asking for its sibling, so the walk never
  // leaves the subtree, and a childless root gives null at once. No recursion, so depth costs no
  // stack.
  if (current->ChildCount() != 0) return current->Child(0);
  while (current != &root) {
    if (const Node* sibling = current->NextSibling()) return sibling;
    current = current->parent;
  }
  return nullptr;
}

// Visits text and CDATA sections below the root in document order; comments and processing
// instructions are passed over, and so is the root itself.
template <class Visit>
void ForEachText(const Node& root, Visit&& visit) {
  for (const Node* node = NextBelow(&root, root); node != nullptr; node = NextBelow(node, root)) {
    if (node->type == NODE_TEXT || node->type == NODE_CDATA_SECTION) visit(node->Text());
  }
}

// A missing relative is S_FALSE, a success code, and *out is not written here: it stays as Enter
// left it. The target may be the document node, as a parent can be, hence WrapNode and not
// WrapInTree.
HRESULT WrapOrNone(const NodeView& view, Node* target, IXMLDOMNode** out) {
  if (target == nullptr) return S_FALSE;
  return WrapNode(view.At(target), out);
}

// Shared by the three name getters; `part` selects the component. For p:a the prefix is "p"; for a
// plain a it is empty, which is answered with S_FALSE and no string.
HRESULT NameResult(const NodeView& view, ErrorSupport& errors, std::u16string_view (Name::*part)() const,
                   BSTR* out) {
  if (HRESULT hr = Enter({errors, IID_IXMLDOMNode}, out); hr != S_OK) return hr;
  const Node& node = *view.node;
  // Must come before the member call below, which dereferences the name.
  if (!IsNamed(node)) return S_FALSE;
  std::u16string_view component = (node.name->*part)();
  if (component.empty()) return S_FALSE;
  return MakeBstr(component, out);
}

}  // namespace

HRESULT WrapNode(const NodeView& view, IXMLDOMNode** out) {
  // The type is tested before the tree is dereferenced, since the document node of an empty
  // document has no tree. The document is its own node object, so it is shared with a new
  // reference instead of being wrapped.
  if (view.node->type != NODE_DOCUMENT) return WrapInTree(*view.tree, view.node, out);
  *out = view.document->AsNode();
  (*out)->AddRef();
  return S_OK;
}

HRESULT WrapInTree(Tree& tree, Node* node, IXMLDOMNode** out) {
  switch (node->type) {
    case NODE_ELEMENT:
      return DomElement::MakeIn(tree, out, node);
    case NODE_ATTRIBUTE:
      return DomAttribute::MakeIn(tree, out, node);
    default:
      return DomPlainNode::MakeIn(tree, out, node);
  }
}

// Skips the switch on the type, so the caller must already know that the node is an attribute.
HRESULT WrapAttribute(Tree& tree, Node* attribute, IXMLDOMNode** out) {
  return DomAttribute::MakeIn(tree, out, attribute);
}

// The type is not checked: the node has to be an element.
HRESULT WrapElement(const NodeView& view, IXMLDOMElement** out) {
  return DomElement::Make(view.tree, out, view.node);
}

namespace node_ops {

HRESULT NodeName(const NodeView& view, ErrorSupport& errors, BSTR* name) {
  if (HRESULT hr = Enter({errors, IID_IXMLDOMNode, QoFailOp::NodeNodeName}, name); hr != S_OK) return hr;
  return MakeBstr(NameOf(*view.node), name);
}

HRESULT NodeValue(const NodeView& view, ErrorSupport& errors, VARIANT* value) {
  if (HRESULT hr = Enter({errors, IID_IXMLDOMNode, QoFailOp::NodeNodeValue}, value); hr != S_OK) return hr;
  if (!HasValue(*view.node)) {
    value->vt = VT_NULL;
    return S_FALSE;
  }
  return MakeBstrVariant(view.node->Text(), value);
}

HRESULT NodeType(const NodeView& view, ErrorSupport& errors, DOMNodeType* type) {
  if (HRESULT hr = Enter({errors, IID_IXMLDOMNode}, type); hr != S_OK) return hr;
  *type = view.node->Type();
  return S_OK;
}

HRESULT ParentNode(const NodeView& view, ErrorSupport& errors, IXMLDOMNode** parent) {
  if (HRESULT hr = Enter({errors, IID_IXMLDOMNode}, parent); hr != S_OK) return hr;
  return WrapOrNone(view, view.node->parent, parent);
}

HRESULT ChildNodes(const NodeView& view, ErrorSupport& errors, IXMLDOMNodeList** children) {
  if (HRESULT hr = Enter({errors, IID_IXMLDOMNode, QoFailOp::NodeChildNodes}, children); hr != S_OK) return hr;
  // A node without children still gets a list. The tree goes as a pointer because an empty
  // document has none.
  return NewChildList(view.tree, view.node, children);
}

HRESULT FirstChild(const NodeView& view, ErrorSupport& errors, IXMLDOMNode** child) {
  if (HRESULT hr = Enter({errors, IID_IXMLDOMNode, QoFailOp::NodeFirstChild}, child); hr != S_OK) return hr;
  const Node& node = *view.node;
  return WrapOrNone(view, node.ChildCount() == 0 ? nullptr : node.Child(0), child);
}

HRESULT LastChild(const NodeView& view, ErrorSupport& errors, IXMLDOMNode** child) {
  if (HRESULT hr = Enter({errors, IID_IXMLDOMNode}, child); hr != S_OK) return hr;
  const Node& node = *view.node;
  // The count is unsigned, so zero must be caught before 1 is taken from it.
  return WrapOrNone(view, node.ChildCount() == 0 ? nullptr : node.Child(node.ChildCount() - 1), child);
}

HRESULT PreviousSibling(const NodeView& view, ErrorSupport& errors, IXMLDOMNode** sibling) {
  if (HRESULT hr = Enter({errors, IID_IXMLDOMNode}, sibling); hr != S_OK) return hr;
  return WrapOrNone(view, view.node->PreviousSibling(), sibling);
}

HRESULT NextSibling(const NodeView& view, ErrorSupport& errors, IXMLDOMNode** sibling) {
  if (HRESULT hr = Enter({errors, IID_IXMLDOMNode}, sibling); hr != S_OK) return hr;
  return WrapOrNone(view, view.node->NextSibling(), sibling);
}

HRESULT Attributes(const NodeView& view, ErrorSupport& errors, IXMLDOMNamedNodeMap** attributes) {
  if (HRESULT hr = Enter({errors, IID_IXMLDOMNode, QoFailOp::NodeAttributes}, attributes); hr != S_OK) {
    return hr;
  }
  // Also guards the dereference of the tree below: an element always has one, the document node
  // may not.
  if (view.node->type != NODE_ELEMENT) return S_FALSE;
  return NewAttributeMap(*view.tree, view.node, attributes);
}

HRESULT HasChildNodes(const NodeView& view, ErrorSupport& errors, VARIANT_BOOL* hasChild) {
  if (HRESULT hr = Enter({errors, IID_IXMLDOMNode, QoFailOp::NodeHasChildNodes}, hasChild); hr != S_OK) {
    return hr;
  }
  if (view.node->ChildCount() == 0) return S_FALSE;
  *hasChild = VARIANT_TRUE;
  return S_OK;
}

HRESULT OwnerDocument(const NodeView& view, ErrorSupport& errors, IXMLDOMDocument** document) {
  if (HRESULT hr = Enter({errors, IID_IXMLDOMNode}, document); hr != S_OK) return hr;
  // The document has no owner; every other kind answers with the document that loaded it, and the
  // reference added below is the caller's.
  if (view.node->type == NODE_DOCUMENT) return S_FALSE;
  *document = view.document;
  view.document->AddRef();
  return S_OK;
}

// A node with a value gives its own text, so a comment asked directly returns its content. A
// container joins the text below it: <a>x<!--c--><b>y</b></a> gives "xy". The first walk measures
// and the second copies, so one allocation is enough; both must see the same pieces, or the copy
// would overrun the buffer.
HRESULT Text(const NodeView& view, ErrorSupport& errors, BSTR* text) {
  if (HRESULT hr = Enter({errors, IID_IXMLDOMNode}, text); hr != S_OK) return hr;
  const Node& node = *view.node;
  if (HasValue(node)) return MakeBstr(node.Text(), text);
  std::size_t length = 0;
  ForEachText(node, [&](std::u16string_view piece) { length += piece.size(); });
  // Checked before the cast to UINT, which would cut the length short. A BSTR stores its size in
  // bytes in 32 bits, so 2147483647 units is the most; two pieces of 2^30 units each make
  // 2147483648 and are refused.
  if (length > UINT_MAX / sizeof(char16_t)) return E_OUTOFMEMORY;
  // A null source only reserves the space and sets the terminator; the second walk fills in the
  // rest. With length 0 this is an empty string, not null.
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length));
  if (result == nullptr) return E_OUTOFMEMORY;
  std::size_t at = 0;
  ForEachText(node, [&](std::u16string_view piece) {
    piece.copy(result + at, piece.size());
    at += piece.size();
  });
  *text = result;
  return S_OK;
}

HRESULT SelectSingleNode(const NodeView& view, ErrorSupport& errors, BSTR query, IXMLDOMNode** result) {
  if (HRESULT hr = Enter({errors, IID_IXMLDOMNode, QoFailOp::NodeSelectSingleNode}, result); hr != S_OK) {
    return hr;
  }
  Node* found = nullptr;
  HRESULT hr = view.document->Select(ViewOf(query), view, &found, errors);
  // Whatever is not S_OK goes back unchanged, S_FALSE included, so `found` is used only after
  // S_OK.
  if (hr != S_OK) return hr;
  // What a query selects is an element below the context, in its tree.
  return WrapInTree(*view.tree, found, result);
}

HRESULT NamespaceUri(const NodeView& view, ErrorSupport& errors, BSTR* uri) {
  return NameResult(view, errors, &Name::Uri, uri);
}

HRESULT Prefix(const NodeView& view, ErrorSupport& errors, BSTR* prefix) {
  return NameResult(view, errors, &Name::Prefix, prefix);
}

HRESULT BaseName(const NodeView& view, ErrorSupport& errors, BSTR* name) {
  return NameResult(view, errors, &Name::Local, name);
}

}  // namespace node_ops
}  // namespace qo::dom
