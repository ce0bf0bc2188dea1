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

// Object factories. Each writes *out in every case; the object holds the
// tree, and through it the document.
HRESULT WrapNode(const NodeView& view, IXMLDOMNode** out);
HRESULT WrapElement(const NodeView& view, IXMLDOMElement** out);
HRESULT NewChildList(const NodeView& parent, IXMLDOMNodeList** out);
HRESULT NewAttributeMap(const NodeView& element, IXMLDOMNamedNodeMap** out);
HRESULT NewParseError(const ParseError& error, IXMLDOMParseError** out);

// The attribute of an element with this qualified name, exactly as written.
Node* FindAttribute(const Node& element, std::u16string_view name);

namespace node_ops {
HRESULT NodeName(const NodeView& view, ErrorSupport& errors, BSTR* name);
HRESULT NodeValue(const NodeView& view, ErrorSupport& errors, VARIANT* value);
HRESULT NodeType(const NodeView& view, DOMNodeType* type);
HRESULT ParentNode(const NodeView& view, IXMLDOMNode** parent);
HRESULT ChildNodes(const NodeView& view, ErrorSupport& errors, IXMLDOMNodeList** children);
HRESULT FirstChild(const NodeView& view, ErrorSupport& errors, IXMLDOMNode** child);
HRESULT LastChild(const NodeView& view, IXMLDOMNode** child);
HRESULT PreviousSibling(const NodeView& view, IXMLDOMNode** sibling);
HRESULT NextSibling(const NodeView& view, IXMLDOMNode** sibling);
HRESULT Attributes(const NodeView& view, ErrorSupport& errors, IXMLDOMNamedNodeMap** attributes);
HRESULT HasChildNodes(const NodeView& view, ErrorSupport& errors, VARIANT_BOOL* hasChild);
HRESULT OwnerDocument(const NodeView& view, IXMLDOMDocument** document);
HRESULT Text(const NodeView& view, BSTR* text);
HRESULT SelectSingleNode(const NodeView& view, ErrorSupport& errors, BSTR query, IXMLDOMNode** result);
HRESULT NamespaceUri(const NodeView& view, BSTR* uri);
HRESULT Prefix(const NodeView& view, BSTR* prefix);
HRESULT BaseName(const NodeView& view, BSTR* name);
}  // namespace node_ops

// QueryInterface of every node object, with the failpoint for the request
// of IXMLDOMAttribute.
template <class Object>
HRESULT QueryNode(Object* object, REFIID riid, void** out) {
  if (IsEqualIID(riid, IID_IXMLDOMAttribute)) {
    QoFailResult failure = QoFailPoint(QoFailOp::QueryAttribute);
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
    return node_ops::NodeName(Self(), errors_, name);
  }
  HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* value) override {
    return node_ops::NodeValue(Self(), errors_, value);
  }
  HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) override {
    return node_ops::NodeType(Self(), type);
  }
  HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) override {
    return node_ops::ParentNode(Self(), parent);
  }
  HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** children) override {
    return node_ops::ChildNodes(Self(), errors_, children);
  }
  HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode** child) override {
    return node_ops::FirstChild(Self(), errors_, child);
  }
  HRESULT STDMETHODCALLTYPE get_lastChild(IXMLDOMNode** child) override {
    return node_ops::LastChild(Self(), child);
  }
  HRESULT STDMETHODCALLTYPE get_previousSibling(IXMLDOMNode** sibling) override {
    return node_ops::PreviousSibling(Self(), sibling);
  }
  HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode** sibling) override {
    return node_ops::NextSibling(Self(), sibling);
  }
  HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** attributes) override {
    return node_ops::Attributes(Self(), errors_, attributes);
  }
  HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* hasChild) override {
    return node_ops::HasChildNodes(Self(), errors_, hasChild);
  }
  HRESULT STDMETHODCALLTYPE get_ownerDocument(IXMLDOMDocument** document) override {
    return node_ops::OwnerDocument(Self(), document);
  }
  HRESULT STDMETHODCALLTYPE get_text(BSTR* text) override { return node_ops::Text(Self(), text); }
  HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR query, IXMLDOMNode** result) override {
    return node_ops::SelectSingleNode(Self(), errors_, query, result);
  }
  HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* uri) override {
    return node_ops::NamespaceUri(Self(), uri);
  }
  HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefix) override {
    return node_ops::Prefix(Self(), prefix);
  }
  HRESULT STDMETHODCALLTYPE get_baseName(BSTR* name) override {
    return node_ops::BaseName(Self(), name);
  }
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    return errors_.Supports(riid);
  }

 protected:
  NodeView Self() { return static_cast<Derived*>(this)->View(); }

  ErrorSupport errors_;
};

}  // namespace qo::dom
