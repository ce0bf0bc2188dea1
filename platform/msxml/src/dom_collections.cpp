// The child list of a node and the attribute map of an element: views of
// the arrays in the tree, so that length and item are constant time.
#include <atomic>
#include <new>

#include "dom_document.h"
#include "dom_node.h"

namespace qo::dom {
namespace {

class DomNodeList final : public ComObject<DomNodeList>,
                          public DispatchStubs<IXMLDOMNodeList>,
                          public ISupportErrorInfo {
 public:
  static constexpr InterfaceEntry<DomNodeList> kInterfaces[] = {
      {&IID_IXMLDOMNodeList, &CastTo<DomNodeList, IXMLDOMNodeList>},
      {&IID_IDispatch, &CastTo<DomNodeList, IDispatch>},
      {&IID_ISupportErrorInfo, &CastTo<DomNodeList, ISupportErrorInfo>},
  };

  explicit DomNodeList(const NodeView& parent) : tree_(parent.tree), parent_(parent.node) {}

  QO_IMPLEMENT_IUNKNOWN

  HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** item) override {
    if (item != nullptr) *item = nullptr;
    HRESULT hr;
    if (FailPointFired(QoFailOp::ListItem, errors_, IID_IXMLDOMNodeList, &hr)) return hr;
    if (item == nullptr) return E_INVALIDARG;
    if (index < 0 || static_cast<std::uint32_t>(index) >= parent_->ChildCount()) return S_FALSE;
    return WrapNode(At(static_cast<std::uint32_t>(index)), item);
  }
  HRESULT STDMETHODCALLTYPE get_length(LONG* length) override {
    if (length != nullptr) *length = 0;
    HRESULT hr;
    if (FailPointFired(QoFailOp::ListLength, errors_, IID_IXMLDOMNodeList, &hr)) return hr;
    if (length == nullptr) return E_INVALIDARG;
    *length = static_cast<LONG>(parent_->ChildCount());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** next) override {
    if (next == nullptr) return E_INVALIDARG;
    *next = nullptr;
    std::uint32_t index = cursor_.load(std::memory_order_relaxed);
    if (index >= parent_->ChildCount()) return S_FALSE;
    HRESULT hr = WrapNode(At(index), next);
    if (SUCCEEDED(hr)) cursor_.store(index + 1, std::memory_order_relaxed);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE reset() override {
    cursor_.store(0, std::memory_order_relaxed);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    return errors_.Supports(riid);
  }

 private:
  NodeView At(std::uint32_t index) const {
    return {tree_->owner(), tree_.get(), parent_->Child(index)};
  }

  TreeUse tree_;
  Node* parent_;
  std::atomic<std::uint32_t> cursor_{0};
  ErrorSupport errors_;
};

class DomAttributeMap final : public ComObject<DomAttributeMap>,
                              public DispatchStubs<IXMLDOMNamedNodeMap>,
                              public ISupportErrorInfo {
 public:
  static constexpr InterfaceEntry<DomAttributeMap> kInterfaces[] = {
      {&IID_IXMLDOMNamedNodeMap, &CastTo<DomAttributeMap, IXMLDOMNamedNodeMap>},
      {&IID_IDispatch, &CastTo<DomAttributeMap, IDispatch>},
      {&IID_ISupportErrorInfo, &CastTo<DomAttributeMap, ISupportErrorInfo>},
  };

  explicit DomAttributeMap(const NodeView& element) : tree_(element.tree), element_(element.node) {}

  QO_IMPLEMENT_IUNKNOWN

  HRESULT STDMETHODCALLTYPE getNamedItem(BSTR name, IXMLDOMNode** item) override {
    if (item != nullptr) *item = nullptr;
    HRESULT hr;
    if (FailPointFired(QoFailOp::MapGetNamedItem, errors_, IID_IXMLDOMNamedNodeMap, &hr)) return hr;
    if (item == nullptr) return E_INVALIDARG;
    Node* attribute = FindAttribute(*element_, ViewOf(name));
    if (attribute == nullptr) return S_FALSE;
    return WrapNode(At(attribute), item);
  }
  HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** item) override {
    if (item == nullptr) return E_INVALIDARG;
    *item = nullptr;
    if (index < 0 || static_cast<std::uint32_t>(index) >= element_->attributeCount) return S_FALSE;
    return WrapNode(At(&element_->attributes[index]), item);
  }
  HRESULT STDMETHODCALLTYPE get_length(LONG* length) override {
    if (length != nullptr) *length = 0;
    HRESULT hr;
    if (FailPointFired(QoFailOp::MapLength, errors_, IID_IXMLDOMNamedNodeMap, &hr)) return hr;
    if (length == nullptr) return E_INVALIDARG;
    *length = static_cast<LONG>(element_->attributeCount);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    return errors_.Supports(riid);
  }

 private:
  NodeView At(Node* attribute) const { return {tree_->owner(), tree_.get(), attribute}; }

  TreeUse tree_;
  Node* element_;
  ErrorSupport errors_;
};

}  // namespace

HRESULT NewChildList(const NodeView& parent, IXMLDOMNodeList** out) {
  return NewObject<DomNodeList>(parent, out);
}

HRESULT NewAttributeMap(const NodeView& element, IXMLDOMNamedNodeMap** out) {
  return NewObject<DomAttributeMap>(element, out);
}

}  // namespace qo::dom
