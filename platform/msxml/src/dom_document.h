// The DOMDocument60 object: the document node of its current tree, the
// load methods and the selection properties. One thread at a time uses a
// document and the objects that it handed out, as its threading model has
// it; the document's own count and its trees' are atomic, so that the last
// reference may go on any thread.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "dom_node.h"
#include "dom_parse.h"
#include "dom_xpath.h"

namespace qo::dom {

class DomDocument final : public ComObject<DomDocument>,
                          public NodeMethods<IXMLDOMDocument2, DomDocument> {
 public:
  static constexpr InterfaceEntry<DomDocument> kInterfaces[] = {
      {&IID_IXMLDOMDocument2, &CastTo<DomDocument, IXMLDOMDocument2>},
      {&IID_IXMLDOMDocument, &CastTo<DomDocument, IXMLDOMDocument>},
      {&IID_IXMLDOMNode, &CastTo<DomDocument, IXMLDOMNode>},
      {&IID_IDispatch, &CastTo<DomDocument, IDispatch>},
      {&IID_ISupportErrorInfo, &CastTo<DomDocument, ISupportErrorInfo>},
  };

  DomDocument();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

  NodeView View() { return {this, tree_.get(), tree_ ? &tree_->document() : EmptyDocument()}; }
  IXMLDOMNode* AsNode() { return this; }

  // The first element that `query` selects from `context`: S_OK, S_FALSE
  // when there is none, E_FAIL with a reason for a query outside the
  // subset, whose reason becomes the error information of IXMLDOMNode in
  // `errors`. Compiled queries are kept until SelectionNamespaces changes.
  HRESULT Select(std::u16string_view query, const NodeView& context, Node** found,
                 ErrorSupport& errors);

  HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** root) override;
  HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** error) override;
  HRESULT STDMETHODCALLTYPE get_async(VARIANT_BOOL* async) override;
  HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL async) override;
  HRESULT STDMETHODCALLTYPE get_preserveWhiteSpace(VARIANT_BOOL* preserve) override;
  HRESULT STDMETHODCALLTYPE put_preserveWhiteSpace(VARIANT_BOOL preserve) override;
  HRESULT STDMETHODCALLTYPE load(VARIANT source, VARIANT_BOOL* loaded) override;
  HRESULT STDMETHODCALLTYPE loadXML(BSTR xml, VARIANT_BOOL* loaded) override;
  HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) override;
  HRESULT STDMETHODCALLTYPE getProperty(BSTR name, VARIANT* value) override;

 private:
  struct Property;
  static const Property kProperties[];
  static const Property* FindProperty(BSTR name);

  template <class Parser>
  HRESULT Parse(Parser&& parser, VARIANT_BOOL* loaded);
  HRESULT Adopt(ParseOutcome outcome, VARIANT_BOOL* loaded);
  // The compiled form of the query asked last, or null.
  const Path* LastPath(std::u16string_view query) const;
  // The compiled form of a query, or null with a reason.
  const Path* CompiledPath(std::u16string_view query, std::u16string& reason);
  void ForgetPaths();
  HRESULT SetSelectionLanguage(std::u16string_view value);
  HRESULT SetSelectionNamespaces(std::u16string_view value);
  HRESULT GetSelectionLanguage(VARIANT* value);
  HRESULT GetSelectionNamespaces(VARIANT* value);

  // Stands for the document node while no document is loaded; shared, so
  // that the child list of an empty document needs no hold on it.
  static Node* EmptyDocument();

  Ref<Tree> tree_;
  VARIANT_BOOL async_ = VARIANT_TRUE;
  VARIANT_BOOL preserveWhiteSpace_ = VARIANT_FALSE;
  ParseError parseError_;
  std::u16string selectionNamespaces_;
  NamespaceBindings bindings_;
  std::map<std::u16string, Path, std::less<>> paths_;
  const std::pair<const std::u16string, Path>* lastPath_ = nullptr;
};

}  // namespace qo::dom
