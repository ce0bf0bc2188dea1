// The child list of a node and the attribute map of an element: views of
// the arrays in the tree, so that length and item are constant time.
#include "dom_document.h"
#include "dom_node.h"

namespace qo::dom {
namespace {

// A view over the node's child array that copies nothing. parent_ points into the tree that the
// list was made from, so a later load on the document does not change what the list shows.
class DomNodeList final : public TreeObject<DomNodeList>,
                          public DispatchStubs<IXMLDOMNodeList>,
                          public ISupportErrorInfo {
 public:
  static constexpr InterfaceEntry<DomNodeList> kInterfaces[] = {
      {&IID_IXMLDOMNodeList, &CastTo<DomNodeList, IXMLDOMNodeList>},
      {&IID_IDispatch, &CastTo<DomNodeList, IDispatch>},
      {&IID_ISupportErrorInfo, &CastTo<DomNodeList, ISupportErrorInfo>},
  };

  DomNodeList(Tree* tree, Node* parent) : TreeObject(tree), parent_(parent) {}

  QO_IMPLEMENT_IUNKNOWN

  HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** item) override {
    if (HRESULT hr = Enter({errors_, IID_IXMLDOMNodeList, QoFailOp::ListItem}, item); hr != S_OK) return hr;
    // Only the empty document's list has no tree, and it has no items.
    if (index < 0 || static_cast<std::uint32_t>(index) >= parent_->ChildCount()) return S_FALSE;
    // Reached only with an index from 0 to ChildCount() - 1, so tree() is not null here. With
    // three children, 2 gives the last one and 3 has already returned S_FALSE.
    return WrapInTree(*tree(), parent_->Child(static_cast<std::uint32_t>(index)), item);
  }
  HRESULT STDMETHODCALLTYPE get_length(LONG* length) override {
    if (HRESULT hr = Enter({errors_, IID_IXMLDOMNodeList, QoFailOp::ListLength}, length); hr != S_OK) return hr;
    *length = static_cast<LONG>(parent_->ChildCount());
    return S_OK;
  }
  // Walks the children by cursor_. With two children it gives the first, then the second, then
  // S_FALSE on every further call until reset. get_item does not move the cursor.
  HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** next) override {
    if (HRESULT hr = Enter({errors_, IID_IXMLDOMNodeList}, next); hr != S_OK) return hr;
    if (cursor_ >= parent_->ChildCount()) return S_FALSE;
    HRESULT hr = WrapInTree(*tree(), parent_->Child(cursor_), next);
    // Advances only on success, so a call that fails to make the wrapper can be repeated without
    // skipping a child.
    if (SUCCEEDED(hr)) ++cursor_;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE reset() override {
    cursor_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    return errors_.Supports(riid);
  }

 private:
  // Not counted by itself. It is a node of tree(), or the shared empty document node when there is
  // no tree.
  Node* parent_;
  // The index of the child that nextNode gives next; equal to ChildCount() at the end.
  std::uint32_t cursor_ = 0;
  ErrorSupport errors_;
};

// Works like the child list but has no cursor, and is made only with a tree.
class DomAttributeMap final : public TreeObject<DomAttributeMap>,
                              public DispatchStubs<IXMLDOMNamedNodeMap>,
                              public ISupportErrorInfo {
 public:
  static constexpr InterfaceEntry<DomAttributeMap> kInterfaces[] = {
      {&IID_IXMLDOMNamedNodeMap, &CastTo<DomAttributeMap, IXMLDOMNamedNodeMap>},
      {&IID_IDispatch, &CastTo<DomAttributeMap, IDispatch>},
      {&IID_ISupportErrorInfo, &CastTo<DomAttributeMap, ISupportErrorInfo>},
  };

  DomAttributeMap(Tree* tree, Node* element) : TreeObject(tree), element_(element) {}

  QO_IMPLEMENT_IUNKNOWN

  HRESULT STDMETHODCALLTYPE getNamedItem(BSTR name, IXMLDOMNode** item) override {
    if (HRESULT hr = Enter({errors_, IID_IXMLDOMNamedNodeMap, QoFailOp::MapGetNamedItem}, item); hr != S_OK) {
      return hr;
    }
    Node* attribute = FindAttribute(*element_, ViewOf(name));
    // An absent name is no error. S_FALSE passes SUCCEEDED, so a caller has to compare with S_OK
    // before it uses the item.
    if (attribute == nullptr) return S_FALSE;
    return WrapAttribute(*tree(), attribute, item);
  }
  HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** item) override {
    if (HRESULT hr = Enter({errors_, IID_IXMLDOMNamedNodeMap}, item); hr != S_OK) return hr;
    if (index < 0 || static_cast<std::uint32_t>(index) >= element_->attributeCount) return S_FALSE;
    // Hands on the address of the attribute inside the element's own array, not a copy.
    return WrapAttribute(*tree(), &element_->Attributes()[index], item);
  }
  HRESULT STDMETHODCALLTYPE get_length(LONG* length) override {
    if (HRESULT hr = Enter({errors_, IID_IXMLDOMNamedNodeMap, QoFailOp::MapLength}, length); hr != S_OK) {
      return hr;
    }
    *length = static_cast<LONG>(element_->attributeCount);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    return errors_.Supports(riid);
  }

 private:
  Node* element_;
  ErrorSupport errors_;
};

}  // namespace

// `tree` may be null, for a document with nothing loaded; `parent` is then the shared node that
// has no children.
HRESULT NewChildList(Tree* tree, Node* parent, IXMLDOMNodeList** out) {
  return DomNodeList::Make(tree, out, parent);
}

HRESULT NewAttributeMap(Tree& tree, Node* element, IXMLDOMNamedNodeMap** out) {
  return DomAttributeMap::MakeIn(tree, out, element);
}

}  // namespace qo::dom
