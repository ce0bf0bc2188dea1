#include <climits>
#include <new>

#include "dom_document.h"
#include "dom_node.h"

namespace qo::dom {
namespace {

// The state of every node object other than the document: the node and the
// hold that keeps its tree and its document alive.
template <class Interface, class Derived>
class NodeObject : public ComObject<Derived>, public NodeMethods<Interface, Derived> {
 public:
  explicit NodeObject(const NodeView& view) : tree_(view.tree), node_(view.node) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return QueryNode(static_cast<Derived*>(this), riid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return this->AddRefImpl(); }
  ULONG STDMETHODCALLTYPE Release() override { return this->ReleaseImpl(); }

  NodeView View() const { return {tree_->owner(), tree_.get(), node_}; }

 protected:
  TreeUse tree_;
  Node* node_;
};

// Text, CDATA sections, comments and processing instructions.
class DomPlainNode final : public NodeObject<IXMLDOMNode, DomPlainNode> {
 public:
  using NodeObject::NodeObject;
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
    if (name == nullptr) return E_INVALIDARG;
    return MakeBstr(node_->name->Qualified(), name);
  }
  HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) override {
    if (value == nullptr) return E_INVALIDARG;
    VariantInit(value);
    const Node* attribute = FindAttribute(*node_, ViewOf(name));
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
    if (name == nullptr) return E_INVALIDARG;
    return MakeBstr(node_->name->Qualified(), name);
  }
  HRESULT STDMETHODCALLTYPE get_value(VARIANT* value) override {
    if (value != nullptr) VariantInit(value);
    HRESULT hr;
    if (FailPointFired(QoFailOp::AttributeValue, errors_, IID_IXMLDOMAttribute, &hr)) return hr;
    if (value == nullptr) return E_INVALIDARG;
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
  if (current->ChildCount() != 0) return current->Child(0);
  while (current != &root) {
    if (const Node* sibling = current->NextSibling()) return sibling;
    current = current->parent;
  }
  return nullptr;
}

template <class Visit>
void ForEachText(const Node& root, Visit&& visit) {
  for (const Node* node = NextBelow(&root, root); node != nullptr; node = NextBelow(node, root)) {
    if (node->type == NODE_TEXT || node->type == NODE_CDATA_SECTION) visit(node->Text());
  }
}

HRESULT WrapOrNone(const NodeView& view, Node* target, IXMLDOMNode** out) {
  if (target == nullptr) return S_FALSE;
  return WrapNode(view.At(target), out);
}

// Writes a null out value; false when the pointer itself is null.
template <class T>
bool Clear(T** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  return true;
}

HRESULT NameResult(const Node& node, std::u16string_view (Name::*part)() const, BSTR* out) {
  if (!Clear(out)) return E_INVALIDARG;
  if (!IsNamed(node)) return S_FALSE;
  std::u16string_view component = (node.name->*part)();
  if (component.empty()) return S_FALSE;
  return MakeBstr(component, out);
}

}  // namespace

HRESULT WrapNode(const NodeView& view, IXMLDOMNode** out) {
  *out = nullptr;
  switch (view.node->type) {
    case NODE_DOCUMENT:
      *out = view.document->AsNode();
      (*out)->AddRef();
      return S_OK;
    case NODE_ELEMENT:
      return NewObject<DomElement>(view, out);
    case NODE_ATTRIBUTE:
      return NewObject<DomAttribute>(view, out);
    default:
      return NewObject<DomPlainNode>(view, out);
  }
}

HRESULT WrapElement(const NodeView& view, IXMLDOMElement** out) {
  return NewObject<DomElement>(view, out);
}

Node* FindAttribute(const Node& element, std::u16string_view name) {
  if (element.type != NODE_ELEMENT) return nullptr;
  for (std::uint32_t i = 0; i < element.attributeCount; ++i) {
    if (SameText(element.attributes[i].name->Qualified(), name)) return &element.attributes[i];
  }
  return nullptr;
}

namespace node_ops {

HRESULT NodeName(const NodeView& view, ErrorSupport& errors, BSTR* name) {
  Clear(name);
  HRESULT hr;
  if (FailPointFired(QoFailOp::NodeNodeName, errors, IID_IXMLDOMNode, &hr)) return hr;
  if (name == nullptr) return E_INVALIDARG;
  return MakeBstr(NameOf(*view.node), name);
}

HRESULT NodeValue(const NodeView& view, ErrorSupport& errors, VARIANT* value) {
  if (value != nullptr) VariantInit(value);
  HRESULT hr;
  if (FailPointFired(QoFailOp::NodeNodeValue, errors, IID_IXMLDOMNode, &hr)) return hr;
  if (value == nullptr) return E_INVALIDARG;
  if (!HasValue(*view.node)) {
    value->vt = VT_NULL;
    return S_FALSE;
  }
  return MakeBstrVariant(view.node->Text(), value);
}

HRESULT NodeType(const NodeView& view, DOMNodeType* type) {
  if (type == nullptr) return E_INVALIDARG;
  *type = view.node->Type();
  return S_OK;
}

HRESULT ParentNode(const NodeView& view, IXMLDOMNode** parent) {
  if (!Clear(parent)) return E_INVALIDARG;
  return WrapOrNone(view, view.node->parent, parent);
}

HRESULT ChildNodes(const NodeView& view, ErrorSupport& errors, IXMLDOMNodeList** children) {
  Clear(children);
  HRESULT hr;
  if (FailPointFired(QoFailOp::NodeChildNodes, errors, IID_IXMLDOMNode, &hr)) return hr;
  if (children == nullptr) return E_INVALIDARG;
  return NewChildList(view, children);
}

HRESULT FirstChild(const NodeView& view, ErrorSupport& errors, IXMLDOMNode** child) {
  Clear(child);
  HRESULT hr;
  if (FailPointFired(QoFailOp::NodeFirstChild, errors, IID_IXMLDOMNode, &hr)) return hr;
  if (child == nullptr) return E_INVALIDARG;
  const Node& node = *view.node;
  return WrapOrNone(view, node.ChildCount() == 0 ? nullptr : node.Child(0), child);
}

HRESULT LastChild(const NodeView& view, IXMLDOMNode** child) {
  if (!Clear(child)) return E_INVALIDARG;
  const Node& node = *view.node;
  return WrapOrNone(view, node.ChildCount() == 0 ? nullptr : node.Child(node.ChildCount() - 1), child);
}

HRESULT PreviousSibling(const NodeView& view, IXMLDOMNode** sibling) {
  if (!Clear(sibling)) return E_INVALIDARG;
  return WrapOrNone(view, view.node->PreviousSibling(), sibling);
}

HRESULT NextSibling(const NodeView& view, IXMLDOMNode** sibling) {
  if (!Clear(sibling)) return E_INVALIDARG;
  return WrapOrNone(view, view.node->NextSibling(), sibling);
}

HRESULT Attributes(const NodeView& view, ErrorSupport& errors, IXMLDOMNamedNodeMap** attributes) {
  Clear(attributes);
  HRESULT hr;
  if (FailPointFired(QoFailOp::NodeAttributes, errors, IID_IXMLDOMNode, &hr)) return hr;
  if (attributes == nullptr) return E_INVALIDARG;
  if (view.node->type != NODE_ELEMENT) return S_FALSE;
  return NewAttributeMap(view, attributes);
}

HRESULT HasChildNodes(const NodeView& view, ErrorSupport& errors, VARIANT_BOOL* hasChild) {
  if (hasChild != nullptr) *hasChild = VARIANT_FALSE;
  HRESULT hr;
  if (FailPointFired(QoFailOp::NodeHasChildNodes, errors, IID_IXMLDOMNode, &hr)) return hr;
  if (hasChild == nullptr) return E_INVALIDARG;
  if (view.node->ChildCount() == 0) return S_FALSE;
  *hasChild = VARIANT_TRUE;
  return S_OK;
}

HRESULT OwnerDocument(const NodeView& view, IXMLDOMDocument** document) {
  if (!Clear(document)) return E_INVALIDARG;
  if (view.node->type == NODE_DOCUMENT) return S_FALSE;
  *document = view.document;
  view.document->AddRef();
  return S_OK;
}

HRESULT Text(const NodeView& view, BSTR* text) {
  if (!Clear(text)) return E_INVALIDARG;
  const Node& node = *view.node;
  if (HasValue(node)) return MakeBstr(node.Text(), text);
  std::size_t length = 0;
  ForEachText(node, [&](std::u16string_view piece) { length += piece.size(); });
  if (length > UINT_MAX / sizeof(char16_t)) return E_OUTOFMEMORY;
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
  Clear(result);
  HRESULT hr;
  if (FailPointFired(QoFailOp::NodeSelectSingleNode, errors, IID_IXMLDOMNode, &hr)) return hr;
  if (result == nullptr) return E_INVALIDARG;
  std::u16string reason;
  Node* found = nullptr;
  hr = view.document->Select(ViewOf(query), *view.node, &found, reason);
  if (hr == E_FAIL) return PostError(errors, IID_IXMLDOMNode, hr, reason);
  if (hr != S_OK) return hr;
  return WrapNode(view.At(found), result);
}

HRESULT NamespaceUri(const NodeView& view, BSTR* uri) {
  return NameResult(*view.node, &Name::Uri, uri);
}

HRESULT Prefix(const NodeView& view, BSTR* prefix) {
  return NameResult(*view.node, &Name::Prefix, prefix);
}

HRESULT BaseName(const NodeView& view, BSTR* name) {
  return NameResult(*view.node, &Name::Local, name);
}

}  // namespace node_ops
}  // namespace qo::dom
