/*
 * Puts failpoints and a count of live objects around XML DOM objects and streams. WrapNewDocument
 * and WrapStream wrap the objects a caller starts from; the getters with a failpoint that hand out
 * an element, node, list or map wrap that too, so a walk along them stays among wrappers. Such a
 * call asks its failpoint first: an injected failure returns without reaching the wrapped object,
 * and otherwise that object does the work. The remaining methods are forwarded with their results
 * untouched. Each wrapper owns one reference to its object and gives it up when its own count
 * reaches zero.
 */
#include "dom_wrappers.h"

#include <qo_failpoint.h>

#include <atomic>
#include <initializer_list>

namespace qo_test_wrap {
namespace {

// What every wrapper has: its own reference count, the live count, the
// wrapped object, and error information as the stand-in's objects give it:
// after a failure of ours the object supports error information for the
// failed call's interface exactly when the failpoint posted some; before
// any, the wrapped object answers.
template <class Interface>
class Forwarder : public Interface, public ISupportErrorInfo {
 public:
  // Takes over the caller's reference to `inner`.
  explicit Forwarder(Interface* inner) : inner_(inner) { QoCountObject(1); }
  // A copy would hold inner_ without a reference of its own, and the two destructors would release
  // it twice.
  Forwarder(const Forwarder&) = delete;
  Forwarder& operator=(const Forwarder&) = delete;
  // Virtual because Release deletes through this base, while the object is one of the final
  // classes below.
  virtual ~Forwarder() {
    inner_->Release();
    QoCountObject(-1);
  }

  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ is gone after the delete. The atomic
    // decrement lets just one caller see zero.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    // Once a failure has been injected this branch answers for the rest of the object's life,
    // since nothing sets injected_ back. A null description means that the failure came without
    // error information, so the answer is S_FALSE for every interface.
    if (injected_.load()) {
      const IID* described = described_.load();
      return described != nullptr && IsEqualIID(*described, riid) ? S_OK : S_FALSE;
    }
    ISupportErrorInfo* support = nullptr;
    // An object that does not offer ISupportErrorInfo has no error information to vouch for, which
    // is the same answer as S_FALSE.
    if (FAILED(inner_->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)))) {
      return S_FALSE;
    }
    HRESULT answer = support->InterfaceSupportsErrorInfo(riid);
    support->Release();
    return answer;
  }

 protected:
  // True when the failpoint of `op` fails this call of `iid`'s, with *hr.
  bool Fails(QoFailOp op, REFIID iid, HRESULT* hr) {
    // Callers leave their hr uninitialised and may read it only when this returns true. Anything
    // but S_OK from the failpoint counts as a failure.
    QoFailResult result = QoFailPoint(op);
    if (result.hr == S_OK) return false;
    // Keeps the address of iid, not a copy, so callers must pass one of the global IID constants.
    // It is stored before the flag, so that whoever sees the flag set also finds a description
    // that belongs to a failure.
    described_.store(result.errorInfo ? &iid : nullptr);
    injected_.store(true);
    *hr = result.hr;
    return true;
  }

  // This object as `riid` when it is one of `answered` (every one of them a
  // base of Interface) or ISupportErrorInfo.
  HRESULT QueryAmong(REFIID riid, void** object, std::initializer_list<const IID*> answered) {
    // The request is never handed on to the wrapped object: an interface missing from the list
    // gives E_NOINTERFACE even if that object has it. Otherwise a caller could get hold of the
    // bare object and pass by the failpoints.
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // ISupportErrorInfo is the second base and has its own address within the object, so it needs
    // its own cast.
    if (IsEqualIID(riid, IID_ISupportErrorInfo)) {
      *object = static_cast<ISupportErrorInfo*>(this);
    } else {
      // One cast serves all listed interfaces because they form a single chain of inheritance
      // below Interface. It also gives the same IUnknown pointer on each request, as COM's rule of
      // identity asks.
      for (const IID* iid : answered) {
        if (IsEqualIID(riid, *iid)) *object = static_cast<Interface*>(this);
      }
    }
    if (*object == nullptr) return E_NOINTERFACE;
    // The caller's reference is added only now that a pointer is really handed out.
    AddRef();
    return S_OK;
  }

  // Clears the result of a failed call and returns hr, so that a method can do both in one
  // statement. A null out pointer is left alone.
  template <class Out>
  static HRESULT Null(Out** out, HRESULT hr) {
    if (out != nullptr) *out = nullptr;
    return hr;
  }

  // Never null: the constructor and the destructor rely on it, and so does each forwarded call.
  // The code that makes wrappers tests for null first.
  Interface* inner_;

 private:
  // Starts at one, the reference of whoever creates the wrapper.
  std::atomic<ULONG> refs_{1};
  std::atomic<bool> injected_{false};
  std::atomic<const IID*> described_{nullptr};
};

// Passes a call on unchanged.
#define QO_FORWARD(method, params, args) \
  HRESULT STDMETHODCALLTYPE method params override { return this->inner_->method args; }

// Adds the four IDispatch methods that nodes, lists and maps share; a stream has none and derives
// from Forwarder directly. A call made through Invoke runs inside the wrapped object, so it meets
// none of the failpoints here and its result is not wrapped.
template <class Interface>
class DispatchForwarder : public Forwarder<Interface> {
 public:
  using Forwarder<Interface>::Forwarder;
  QO_FORWARD(GetTypeInfoCount, (UINT * count), (count))
  QO_FORWARD(GetTypeInfo, (UINT index, LCID locale, ITypeInfo** info), (index, locale, info))
  QO_FORWARD(GetIDsOfNames, (REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids),
             (riid, names, count, locale, ids))
  QO_FORWARD(Invoke,
             (DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
              EXCEPINFO* exception, UINT* argument),
             (id, riid, locale, flags, params, result, exception, argument))
};

// Declared ahead because NodeForwarder calls them, while their bodies create classes that derive
// from NodeForwarder and must be complete by then.
void WrapNode(IXMLDOMNode** node);
void WrapList(IXMLDOMNodeList** list);
void WrapMap(IXMLDOMNamedNodeMap** map);

// Interface is the node's most derived interface, so one template serves plain nodes, elements,
// attributes and documents. The failpoints here still name IXMLDOMNode, the interface that
// declares these methods, and error information is then reported for that one.
template <class Interface>
class NodeForwarder : public DispatchForwarder<Interface> {
 public:
  using DispatchForwarder<Interface>::DispatchForwarder;

  HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) override {
    HRESULT hr;
    if (this->Fails(QoFailOp::NodeNodeName, IID_IXMLDOMNode, &hr)) return this->Null(name, hr);
    return this->inner_->get_nodeName(name);
  }
  HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* value) override {
    HRESULT hr;
    if (this->Fails(QoFailOp::NodeNodeValue, IID_IXMLDOMNode, &hr)) {
      // VariantInit marks the result empty without freeing what it held, as fits an out parameter
      // that the caller may not have initialised. The caller can still clear it afterwards.
      if (value != nullptr) VariantInit(value);
      return hr;
    }
    return this->inner_->get_nodeValue(value);
  }
  HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** children) override {
    HRESULT hr;
    if (this->Fails(QoFailOp::NodeChildNodes, IID_IXMLDOMNode, &hr)) {
      return this->Null(children, hr);
    }
    // The result is wrapped whatever hr says, which relies on the wrapped object writing null when
    // it fails. The getters below that wrap their result work the same way.
    hr = this->inner_->get_childNodes(children);
    if (children != nullptr) WrapList(children);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode** child) override {
    HRESULT hr;
    if (this->Fails(QoFailOp::NodeFirstChild, IID_IXMLDOMNode, &hr)) return this->Null(child, hr);
    // MSXML answers S_FALSE with a null child for a node without children. WrapNode leaves the
    // null, and hr goes back unchanged, so the caller can still tell this case from S_OK.
    hr = this->inner_->get_firstChild(child);
    if (child != nullptr) WrapNode(child);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** attributes) override {
    HRESULT hr;
    if (this->Fails(QoFailOp::NodeAttributes, IID_IXMLDOMNode, &hr)) {
      return this->Null(attributes, hr);
    }
    // Only some kinds of node have attributes; for the others, such as text, the map is null and
    // stays so.
    hr = this->inner_->get_attributes(attributes);
    if (attributes != nullptr) WrapMap(attributes);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* answer) override {
    HRESULT hr;
    if (this->Fails(QoFailOp::NodeHasChildNodes, IID_IXMLDOMNode, &hr)) {
      // A caller that ignores hr sees a node without children, not an uninitialised answer.
      if (answer != nullptr) *answer = VARIANT_FALSE;
      return hr;
    }
    return this->inner_->hasChildNodes(answer);
  }
  HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR query, IXMLDOMNode** result) override {
    HRESULT hr;
    if (this->Fails(QoFailOp::NodeSelectSingleNode, IID_IXMLDOMNode, &hr)) {
      return this->Null(result, hr);
    }
    // A query without a match gives a null node, which is passed on as it is.
    hr = this->inner_->selectSingleNode(query, result);
    if (result != nullptr) WrapNode(result);
    return hr;
  }

  // Nodes, lists and documents that these hand out are bare. A walk from get_firstChild on to
  // get_nextSibling therefore leaves the wrappers at its second step, and later calls meet no
  // failpoint here. To change that for a method, take it out of this list and write it like the
  // getters above.
  QO_FORWARD(put_nodeValue, (VARIANT value), (value))
  QO_FORWARD(get_nodeType, (DOMNodeType * type), (type))
  QO_FORWARD(get_parentNode, (IXMLDOMNode * *parent), (parent))
  QO_FORWARD(get_lastChild, (IXMLDOMNode * *child), (child))
  QO_FORWARD(get_previousSibling, (IXMLDOMNode * *sibling), (sibling))
  QO_FORWARD(get_nextSibling, (IXMLDOMNode * *sibling), (sibling))
  QO_FORWARD(insertBefore, (IXMLDOMNode * child, VARIANT before, IXMLDOMNode** out),
             (child, before, out))
  QO_FORWARD(replaceChild, (IXMLDOMNode * child, IXMLDOMNode* old, IXMLDOMNode** out),
             (child, old, out))
  QO_FORWARD(removeChild, (IXMLDOMNode * child, IXMLDOMNode** out), (child, out))
  QO_FORWARD(appendChild, (IXMLDOMNode * child, IXMLDOMNode** out), (child, out))
  QO_FORWARD(get_ownerDocument, (IXMLDOMDocument * *document), (document))
  QO_FORWARD(cloneNode, (VARIANT_BOOL deep, IXMLDOMNode** clone), (deep, clone))
  QO_FORWARD(get_nodeTypeString, (BSTR * type), (type))
  QO_FORWARD(get_text, (BSTR * text), (text))
  QO_FORWARD(put_text, (BSTR text), (text))
  QO_FORWARD(get_specified, (VARIANT_BOOL * specified), (specified))
  QO_FORWARD(get_definition, (IXMLDOMNode * *definition), (definition))
  QO_FORWARD(get_nodeTypedValue, (VARIANT * value), (value))
  QO_FORWARD(put_nodeTypedValue, (VARIANT value), (value))
  QO_FORWARD(get_dataType, (VARIANT * type), (type))
  QO_FORWARD(put_dataType, (BSTR type), (type))
  QO_FORWARD(get_xml, (BSTR * xml), (xml))
  QO_FORWARD(transformNode, (IXMLDOMNode * sheet, BSTR* xml), (sheet, xml))
  QO_FORWARD(selectNodes, (BSTR query, IXMLDOMNodeList** result), (query, result))
  QO_FORWARD(get_parsed, (VARIANT_BOOL * parsed), (parsed))
  QO_FORWARD(get_namespaceURI, (BSTR * uri), (uri))
  QO_FORWARD(get_prefix, (BSTR * prefix), (prefix))
  QO_FORWARD(get_baseName, (BSTR * name), (name))
  QO_FORWARD(transformNodeToObject, (IXMLDOMNode * sheet, VARIANT output), (sheet, output))

 protected:
  // A node answers for IXMLDOMAttribute only past that failpoint, whatever
  // kind of node it is, as the stand-in's nodes do.
  HRESULT QueryNode(REFIID riid, void** object, std::initializer_list<const IID*> answered) {
    HRESULT hr;
    // The failure is reported for IUnknown because that interface declares QueryInterface. When
    // the failpoint lets the call pass, the list decides, so an element still answers
    // E_NOINTERFACE here.
    if (IsEqualIID(riid, IID_IXMLDOMAttribute) &&
        this->Fails(QoFailOp::QueryAttribute, IID_IUnknown, &hr)) {
      return this->Null(object, hr);
    }
    return this->QueryAmong(riid, object, answered);
  }
};

// For nodes that are neither element nor attribute, such as text. Asked for a narrower interface
// like IXMLDOMText it answers E_NOINTERFACE, because QueryAmong looks only at this list.
class Node final : public NodeForwarder<IXMLDOMNode> {
 public:
  using NodeForwarder::NodeForwarder;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return QueryNode(riid, object, {&IID_IUnknown, &IID_IDispatch, &IID_IXMLDOMNode});
  }
};

class Element final : public NodeForwarder<IXMLDOMElement> {
 public:
  using NodeForwarder::NodeForwarder;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // Each interface in the chain has to be listed, as one left out would be refused although the
    // class implements it.
    return QueryNode(riid, object,
                     {&IID_IUnknown, &IID_IDispatch, &IID_IXMLDOMNode, &IID_IXMLDOMElement});
  }
  // getAttributeNode and getElementsByTagName hand out bare objects; the ways to a wrapped
  // attribute are get_attributes with getNamedItem, and selectSingleNode.
  QO_FORWARD(get_tagName, (BSTR * name), (name))
  QO_FORWARD(getAttribute, (BSTR name, VARIANT* value), (name, value))
  QO_FORWARD(setAttribute, (BSTR name, VARIANT value), (name, value))
  QO_FORWARD(removeAttribute, (BSTR name), (name))
  QO_FORWARD(getAttributeNode, (BSTR name, IXMLDOMAttribute** node), (name, node))
  QO_FORWARD(setAttributeNode, (IXMLDOMAttribute * node, IXMLDOMAttribute** old), (node, old))
  QO_FORWARD(removeAttributeNode, (IXMLDOMAttribute * node, IXMLDOMAttribute** old), (node, old))
  QO_FORWARD(getElementsByTagName, (BSTR name, IXMLDOMNodeList** list), (name, list))
  QO_FORWARD(normalize, (), ())
};

class Attribute final : public NodeForwarder<IXMLDOMAttribute> {
 public:
  using NodeForwarder::NodeForwarder;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return QueryNode(riid, object,
                     {&IID_IUnknown, &IID_IDispatch, &IID_IXMLDOMNode, &IID_IXMLDOMAttribute});
  }
  HRESULT STDMETHODCALLTYPE get_value(VARIANT* value) override {
    HRESULT hr;
    // Separate from the failpoint of get_nodeValue, so the two ways to read an attribute's value
    // can fail independently.
    if (Fails(QoFailOp::AttributeValue, IID_IXMLDOMAttribute, &hr)) {
      if (value != nullptr) VariantInit(value);
      return hr;
    }
    return inner_->get_value(value);
  }
  QO_FORWARD(get_name, (BSTR * name), (name))
  QO_FORWARD(put_value, (VARIANT value), (value))
};

class Document final : public NodeForwarder<IXMLDOMDocument2> {
 public:
  using NodeForwarder::NodeForwarder;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    HRESULT hr;
    // Tested before the list, so the document can refuse this one interface while it still answers
    // for IXMLDOMDocument. WrapNewDocument meets this failpoint too when it is asked for
    // IXMLDOMDocument2.
    if (IsEqualIID(riid, IID_IXMLDOMDocument2) &&
        Fails(QoFailOp::QueryDocument2, IID_IUnknown, &hr)) {
      return Null(object, hr);
    }
    return QueryNode(riid, object,
                     {&IID_IUnknown, &IID_IDispatch, &IID_IXMLDOMNode, &IID_IXMLDOMDocument,
                      &IID_IXMLDOMDocument2});
  }
  HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** root) override {
    HRESULT hr;
    if (Fails(QoFailOp::DocDocumentElement, IID_IXMLDOMDocument, &hr)) return Null(root, hr);
    hr = inner_->get_documentElement(root);
    // The type already says that this is an element, so WrapNode's queries are not needed. The new
    // wrapper takes over the reference in *root; a document without a root leaves null.
    if (root != nullptr && *root != nullptr) *root = new Element(*root);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE load(VARIANT source, VARIANT_BOOL* loaded) override {
    HRESULT hr;
    // After an injected failure the wrapped document has not seen the source and keeps the content
    // it had.
    if (Fails(QoFailOp::DocLoad, IID_IXMLDOMDocument, &hr)) {
      if (loaded != nullptr) *loaded = VARIANT_FALSE;
      return hr;
    }
    return inner_->load(source, loaded);
  }
  HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL async) override {
    HRESULT hr;
    // With no result to clear, only hr goes back, and the wrapped document keeps its setting.
    if (Fails(QoFailOp::DocPutAsync, IID_IXMLDOMDocument, &hr)) return hr;
    return inner_->put_async(async);
  }
  HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) override {
    HRESULT hr;
    // Reported for IXMLDOMDocument2, which declares setProperty, and not for IXMLDOMDocument as
    // with load.
    if (Fails(QoFailOp::DocSetProperty, IID_IXMLDOMDocument2, &hr)) return hr;
    return inner_->setProperty(name, value);
  }

  // loadXML has no failpoint, unlike load. get_parseError comes from the wrapped document and so
  // tells of its own last parse, never of an injected failure. Nodes from the create methods are
  // bare.
  QO_FORWARD(get_doctype, (IXMLDOMDocumentType * *type), (type))
  QO_FORWARD(get_implementation, (IXMLDOMImplementation * *implementation), (implementation))
  QO_FORWARD(putref_documentElement, (IXMLDOMElement * root), (root))
  QO_FORWARD(createElement, (BSTR name, IXMLDOMElement** element), (name, element))
  QO_FORWARD(createDocumentFragment, (IXMLDOMDocumentFragment * *fragment), (fragment))
  QO_FORWARD(createTextNode, (BSTR data, IXMLDOMText** text), (data, text))
  QO_FORWARD(createComment, (BSTR data, IXMLDOMComment** comment), (data, comment))
  QO_FORWARD(createCDATASection, (BSTR data, IXMLDOMCDATASection** section), (data, section))
  QO_FORWARD(createProcessingInstruction,
             (BSTR target, BSTR data, IXMLDOMProcessingInstruction** instruction),
             (target, data, instruction))
  QO_FORWARD(createAttribute, (BSTR name, IXMLDOMAttribute** attribute), (name, attribute))
  QO_FORWARD(createEntityReference, (BSTR name, IXMLDOMEntityReference** reference),
             (name, reference))
  QO_FORWARD(getElementsByTagName, (BSTR name, IXMLDOMNodeList** list), (name, list))
  QO_FORWARD(createNode, (VARIANT type, BSTR name, BSTR uri, IXMLDOMNode** node),
             (type, name, uri, node))
  QO_FORWARD(nodeFromID, (BSTR id, IXMLDOMNode** node), (id, node))
  QO_FORWARD(get_readyState, (LONG * state), (state))
  QO_FORWARD(get_parseError, (IXMLDOMParseError * *error), (error))
  QO_FORWARD(get_url, (BSTR * url), (url))
  QO_FORWARD(get_async, (VARIANT_BOOL * async), (async))
  QO_FORWARD(abort, (), ())
  QO_FORWARD(loadXML, (BSTR xml, VARIANT_BOOL* loaded), (xml, loaded))
  QO_FORWARD(save, (VARIANT destination), (destination))
  QO_FORWARD(get_validateOnParse, (VARIANT_BOOL * validating), (validating))
  QO_FORWARD(put_validateOnParse, (VARIANT_BOOL validating), (validating))
  QO_FORWARD(get_resolveExternals, (VARIANT_BOOL * resolving), (resolving))
  QO_FORWARD(put_resolveExternals, (VARIANT_BOOL resolving), (resolving))
  QO_FORWARD(get_preserveWhiteSpace, (VARIANT_BOOL * preserving), (preserving))
  QO_FORWARD(put_preserveWhiteSpace, (VARIANT_BOOL preserving), (preserving))
  QO_FORWARD(put_onreadystatechange, (VARIANT sink), (sink))
  QO_FORWARD(put_ondataavailable, (VARIANT sink), (sink))
  QO_FORWARD(put_ontransformnode, (VARIANT sink), (sink))
  QO_FORWARD(get_namespaces, (IXMLDOMSchemaCollection * *namespaces), (namespaces))
  QO_FORWARD(get_schemas, (VARIANT * schemas), (schemas))
  QO_FORWARD(putref_schemas, (VARIANT schemas), (schemas))
  QO_FORWARD(validate, (IXMLDOMParseError * *error), (error))
  QO_FORWARD(getProperty, (BSTR name, VARIANT* value), (name, value))
};

class NodeList final : public DispatchForwarder<IXMLDOMNodeList> {
 public:
  using DispatchForwarder::DispatchForwarder;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return QueryAmong(riid, object, {&IID_IUnknown, &IID_IDispatch, &IID_IXMLDOMNodeList});
  }
  HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** item) override {
    HRESULT hr;
    if (Fails(QoFailOp::ListItem, IID_IXMLDOMNodeList, &hr)) return Null(item, hr);
    // Each call makes a new wrapper, so two requests for the same index give two objects, and
    // comparing their pointers does not show that the node is the same.
    hr = inner_->get_item(index, item);
    if (item != nullptr) WrapNode(item);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE get_length(LONG* length) override {
    HRESULT hr;
    if (Fails(QoFailOp::ListLength, IID_IXMLDOMNodeList, &hr)) {
      // With a length of zero, a loop over the list does not run even if hr is ignored.
      if (length != nullptr) *length = 0;
      return hr;
    }
    return inner_->get_length(length);
  }
  // nextNode hands out bare nodes; only get_item leads to wrapped ones.
  QO_FORWARD(nextNode, (IXMLDOMNode * *next), (next))
  QO_FORWARD(reset, (), ())
  QO_FORWARD(get__newEnum, (IUnknown * *enumerator), (enumerator))
};

class NamedNodeMap final : public DispatchForwarder<IXMLDOMNamedNodeMap> {
 public:
  using DispatchForwarder::DispatchForwarder;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return QueryAmong(riid, object, {&IID_IUnknown, &IID_IDispatch, &IID_IXMLDOMNamedNodeMap});
  }
  HRESULT STDMETHODCALLTYPE getNamedItem(BSTR name, IXMLDOMNode** item) override {
    HRESULT hr;
    if (Fails(QoFailOp::MapGetNamedItem, IID_IXMLDOMNamedNodeMap, &hr)) return Null(item, hr);
    // A name that is not in the map gives null, which WrapNode leaves, together with the wrapped
    // object's own hr.
    hr = inner_->getNamedItem(name, item);
    if (item != nullptr) WrapNode(item);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE get_length(LONG* length) override {
    HRESULT hr;
    if (Fails(QoFailOp::MapLength, IID_IXMLDOMNamedNodeMap, &hr)) {
      if (length != nullptr) *length = 0;
      return hr;
    }
    return inner_->get_length(length);
  }
  // Unlike the list's, this get_item has no failpoint and its node is bare; getNamedItem is the
  // way to a wrapped attribute.
  QO_FORWARD(setNamedItem, (IXMLDOMNode * item, IXMLDOMNode** old), (item, old))
  QO_FORWARD(removeNamedItem, (BSTR name, IXMLDOMNode** old), (name, old))
  QO_FORWARD(get_item, (LONG index, IXMLDOMNode** item), (index, item))
  QO_FORWARD(getQualifiedItem, (BSTR name, BSTR uri, IXMLDOMNode** item), (name, uri, item))
  QO_FORWARD(removeQualifiedItem, (BSTR name, BSTR uri, IXMLDOMNode** item), (name, uri, item))
  QO_FORWARD(nextNode, (IXMLDOMNode * *next), (next))
  QO_FORWARD(reset, (), ())
  QO_FORWARD(get__newEnum, (IUnknown * *enumerator), (enumerator))
};

class Stream final : public Forwarder<IStream> {
 public:
  using Forwarder::Forwarder;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return QueryAmong(riid, object, {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream});
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                 ULARGE_INTEGER* position) override {
    HRESULT hr;
    // Here *position is left untouched on an injected failure, and the wrapped stream does not
    // move.
    if (Fails(QoFailOp::StreamSeek, IID_IStream, &hr)) return hr;
    return inner_->Seek(move, origin, position);
  }
  // Clone gives a bare stream, so seeking in the copy meets no failpoint here.
  QO_FORWARD(Read, (void* data, ULONG size, ULONG* read), (data, size, read))
  QO_FORWARD(Write, (const void* data, ULONG size, ULONG* written), (data, size, written))
  QO_FORWARD(SetSize, (ULARGE_INTEGER size), (size))
  QO_FORWARD(CopyTo,
             (IStream * to, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written),
             (to, size, read, written))
  QO_FORWARD(Commit, (DWORD flags), (flags))
  QO_FORWARD(Revert, (), ())
  QO_FORWARD(LockRegion, (ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type),
             (offset, size, type))
  QO_FORWARD(UnlockRegion, (ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type),
             (offset, size, type))
  QO_FORWARD(Stat, (STATSTG * stat, DWORD flags), (stat, flags))
  QO_FORWARD(Clone, (IStream * *clone), (clone))
};

#undef QO_FORWARD

// Replaces *out by a wrapper of the kind that the node is.
void WrapNode(IXMLDOMNode** out) {
  // The reference in *out belongs to this function from here on and must end up in the wrapper or
  // be released.
  IXMLDOMNode* node = *out;
  if (node == nullptr) return;
  IXMLDOMElement* element = nullptr;
  IXMLDOMAttribute* attribute = nullptr;
  // A successful query adds a reference, which the new wrapper takes over; the one that came in
  // *out is then surplus and is released. When both queries fail nothing was added, and the Node
  // wrapper takes the incoming reference itself. Elements are tried first, so the attribute query
  // is made only for other nodes.
  if (SUCCEEDED(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element)))) {
    *out = static_cast<IXMLDOMElement*>(new Element(element));
    node->Release();
  } else if (SUCCEEDED(node->QueryInterface(IID_IXMLDOMAttribute,
                                            reinterpret_cast<void**>(&attribute)))) {
    *out = static_cast<IXMLDOMAttribute*>(new Attribute(attribute));
    node->Release();
  } else {
    *out = new Node(node);
  }
}

void WrapList(IXMLDOMNodeList** list) {
  // The wrapper takes over the reference that *list held, so none is added or released.
  if (*list != nullptr) *list = new NodeList(*list);
}

void WrapMap(IXMLDOMNamedNodeMap** map) {
  if (*map != nullptr) *map = new NamedNodeMap(*map);
}

}  // namespace

HRESULT WrapNewDocument(REFIID iid, void** object) {
  // Needs a created object in *object and uses up its reference on every path. On failure *object
  // is left null.
  auto* created = static_cast<IUnknown*>(*object);
  *object = nullptr;
  IXMLDOMDocument2* document = nullptr;
  HRESULT hr = created->QueryInterface(IID_IXMLDOMDocument2, reinterpret_cast<void**>(&document));
  // Released whether or not the query succeeded: on success document holds a reference of its own,
  // and on failure nothing else is kept.
  created->Release();
  if (FAILED(hr)) return hr;
  // The wrapper starts with one reference, and a successful query adds the caller's, so the
  // Release leaves exactly that one. If the query fails, by failpoint or for an interface not
  // listed, the Release destroys the wrapper and with it the reference to the document.
  auto* wrapper = new Document(document);
  hr = wrapper->QueryInterface(iid, object);
  wrapper->Release();
  return hr;
}

// Takes over the caller's reference and returns a wrapper with one reference; null stays null.
IStream* WrapStream(IStream* stream) { return stream != nullptr ? new Stream(stream) : nullptr; }

}  // namespace qo_test_wrap
