/*
 * Keeps one parsed tree behind the MSXML document interface and answers queries on it. load and
 * loadXML hand their input to a parser through Parse, and Adopt then swaps in the result, drops
 * the compiled queries and turns the outcome into an HRESULT. Select reads that tree through a
 * cache of compiled paths, which depend on both the current tree and the namespace bindings, so a
 * change to either must go with ForgetPaths. Objects given out keep their own tree alive, and
 * through HoldOwner the document too, so a node may belong to a tree that a later load has
 * replaced.
 */
#include "dom_document.h"

#include <new>

#include <objidl.h>
#include <qo_classes.h>

namespace qo::dom {
namespace {

// Compiled queries kept per document before the cache starts over.
constexpr std::size_t kMostPaths = 1024;

// The reference that load takes on the host's stream, given back on every
// way out.
class StreamRef {
 public:
  StreamRef() = default;
  // A copy would release the one reference a second time.
  StreamRef(const StreamRef&) = delete;
  StreamRef& operator=(const StreamRef&) = delete;
  ~StreamRef() {
    if (stream_ != nullptr) stream_->Release();
  }
  ISequentialStream* get() const { return stream_; }
  // Overwrites the pointer without releasing it, so it is for an empty StreamRef only. load may
  // call it twice because a failed QueryInterface leaves null behind.
  void** put() { return reinterpret_cast<void**>(&stream_); }

 private:
  ISequentialStream* stream_ = nullptr;
};

}  // namespace

// One row per property: setProperty and getProperty find it by name and call through the member
// pointers, so a new property needs a row and two methods but no new branch.
struct DomDocument::Property {
  std::u16string_view name;
  HRESULT (DomDocument::*set)(std::u16string_view value);
  HRESULT (DomDocument::*get)(VARIANT* value);
};

const DomDocument::Property DomDocument::kProperties[] = {
    {u"SelectionLanguage", &DomDocument::SetSelectionLanguage, &DomDocument::GetSelectionLanguage},
    {u"SelectionNamespaces", &DomDocument::SetSelectionNamespaces, &DomDocument::GetSelectionNamespaces},
};

// Takes one reference on the document and one on the tree, which ReleaseOwner gives back as a
// pair. The document's own hold on its tree takes none on the document, or the two would keep each
// other alive for good.
void Tree::HoldOwner() {
  // The first user comes from the document itself, which its caller holds.
  owner_->AddRef();
  AddRef();
}

void Tree::ReleaseOwner() {
  // Releasing the tree may free it; the document is released after it.
  DomDocument* owner = owner_;
  Release();
  owner->Release();
}

DomDocument::DomDocument() = default;

Node* DomDocument::EmptyDocument() {
  // Built once and shared by every document in the process, so nothing may write to it.
  static Node empty = [] {
    Node node{};
    node.type = NODE_DOCUMENT;
    return node;
  }();
  return &empty;
}

HRESULT DomDocument::QueryInterface(REFIID riid, void** object) {
  if (IsEqualIID(riid, IID_IXMLDOMDocument2)) {
    QoFailResult failure = QoFailPoint(QoFailOp::QueryDocument2);
    if (failure.hr != S_OK) {
      if (object != nullptr) *object = nullptr;
      return failure.hr;
    }
  }
  return QueryNode(this, riid, object);
}

// The match is exact, case included; an unknown name gives null, which the callers report as
// E_INVALIDARG.
const DomDocument::Property* DomDocument::FindProperty(BSTR name) {
  for (const Property& property : kProperties) {
    if (property.name == ViewOf(name)) return &property;
  }
  return nullptr;
}

const Path* DomDocument::LastPath(std::u16string_view query) const {
  // A reader mostly asks one query of node after node.
  if (lastPath_ != nullptr && SameText(lastPath_->first, query)) return &lastPath_->second;
  return nullptr;
}

// The pointer returned is good until the next ForgetPaths. A query that does not compile gives
// null with `reason` set and is not cached, so asking again compiles it again.
const Path* DomDocument::CompiledPath(std::u16string_view query, std::u16string& reason) {
  auto it = paths_.find(query);
  if (it == paths_.end()) {
    Path path;
    if (!CompilePath(query, bindings_, path, reason)) return nullptr;
    // Comes after the compile, so a bad query does not cost the cache. With 1024 paths kept, the
    // next new query clears them all and is then the only entry.
    if (paths_.size() >= kMostPaths) ForgetPaths();
    it = paths_.emplace(std::u16string(query), std::move(path)).first;
  }
  lastPath_ = &*it;
  return &it->second;
}

void DomDocument::ForgetPaths() {
  // Points into the map, so it must not outlive the entries.
  lastPath_ = nullptr;
  paths_.clear();
}

// S_OK with a node, S_FALSE with null when nothing matches, and a posted E_FAIL when the query
// does not compile. The last argument to SelectFirst tells whether the context node is in the
// current tree, since names that a path remembers belong to that tree and not to an older one.
HRESULT DomDocument::Select(std::u16string_view query, const NodeView& context, Node** found,
                            ErrorSupport& errors) {
  *found = nullptr;
  const Path* path = LastPath(query);
  if (path == nullptr) {
    std::u16string reason;
    try {
      path = CompiledPath(query, reason);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (path == nullptr) return PostError(errors, IID_IXMLDOMNode, E_FAIL, reason);
  }
  *found = SelectFirst(*context.node, *path, context.tree == tree_.get());
  return *found == nullptr ? S_FALSE : S_OK;
}

HRESULT DomDocument::get_documentElement(IXMLDOMElement** root) {
  if (HRESULT hr = Enter({errors_, IID_IXMLDOMDocument, QoFailOp::DocDocumentElement}, root); hr != S_OK) {
    return hr;
  }
  Node* element = tree_ ? tree_->Root() : nullptr;
  // No tree, as before the first load or after a failed one, and a tree without a root element
  // answer alike.
  if (element == nullptr) return S_FALSE;
  return WrapElement(View().At(element), root);
}

HRESULT DomDocument::get_parseError(IXMLDOMParseError** error) {
  if (HRESULT hr = Enter({errors_, IID_IXMLDOMDocument}, error); hr != S_OK) return hr;
  return NewParseError(parseError_, error);
}

HRESULT DomDocument::get_async(VARIANT_BOOL* async) {
  if (HRESULT hr = Enter({errors_, IID_IXMLDOMDocument}, async); hr != S_OK) return hr;
  *async = async_;
  return S_OK;
}

HRESULT DomDocument::put_async(VARIANT_BOOL async) {
  if (HRESULT hr = Enter({errors_, IID_IXMLDOMDocument, QoFailOp::DocPutAsync}); hr != S_OK) return hr;
  // Neither load nor loadXML looks at this: both finish the parse before they return.
  async_ = async;
  return S_OK;
}

HRESULT DomDocument::get_preserveWhiteSpace(VARIANT_BOOL* preserve) {
  if (HRESULT hr = Enter({errors_, IID_IXMLDOMDocument}, preserve); hr != S_OK) return hr;
  *preserve = preserveWhiteSpace_;
  return S_OK;
}

HRESULT DomDocument::put_preserveWhiteSpace(VARIANT_BOOL preserve) {
  preserveWhiteSpace_ = preserve;
  return S_OK;
}

// A failed parse replaces the old tree as well, leaving the document empty with the error kept for
// get_parseError. Malformed input is S_FALSE rather than a failure code; running out of memory is
// told apart first, since it too may come without a tree.
HRESULT DomDocument::Adopt(ParseOutcome outcome, VARIANT_BOOL* loaded) {
  // Objects still pointing into the old tree keep it alive themselves.
  tree_ = std::move(outcome.tree);
  // The compiled paths remember names of the tree before (Step::matched).
  ForgetPaths();
  if (tree_) tree_->SetOwner(this);
  parseError_ = std::move(outcome.error);
  if (outcome.outOfMemory) return E_OUTOFMEMORY;
  if (!tree_) return S_FALSE;
  *loaded = VARIANT_TRUE;
  return S_OK;
}

HRESULT DomDocument::load(VARIANT source, VARIANT_BOOL* loaded) {
  if (HRESULT hr = Enter({errors_, IID_IXMLDOMDocument, QoFailOp::DocLoad}, loaded); hr != S_OK) return hr;
  // Only these two exact types are taken: a string, a by-reference variant or a null pointer ends
  // as E_INVALIDARG below.
  IUnknown* unknown = source.vt == VT_UNKNOWN    ? source.punkVal
                      : source.vt == VT_DISPATCH ? source.pdispVal
                                                 : nullptr;
  StreamRef stream;
  if (unknown == nullptr ||
      (FAILED(unknown->QueryInterface(IID_IStream, stream.put())) &&
       FAILED(unknown->QueryInterface(IID_ISequentialStream, stream.put())))) {
    return PostError(errors_, IID_IXMLDOMDocument, E_INVALIDARG,
                     u"load reads from an object that offers IStream or ISequentialStream.");
  }
  // `stream` lives until load returns, so the reference covers the whole parse.
  return Parse([&](const ParseOptions& options) { return ParseStream(stream.get(), options); }, loaded);
}

HRESULT DomDocument::loadXML(BSTR xml, VARIANT_BOOL* loaded) {
  if (HRESULT hr = Enter({errors_, IID_IXMLDOMDocument}, loaded); hr != S_OK) return hr;
  return Parse([&](const ParseOptions& options) { return ParseText(ViewOf(xml), options); }, loaded);
}

template <class Parser>
HRESULT DomDocument::Parse(Parser&& parser, VARIANT_BOOL* loaded) {
  try {
    // The white space setting is read here, so a later change touches only the next load.
    return Adopt(parser(ParseOptions{preserveWhiteSpace_ != VARIANT_FALSE}), loaded);
  } catch (const std::bad_alloc&) {
    // Copying the error report is the one step of a parse that can throw.
    tree_ = Ref<Tree>();
    parseError_ = ParseError{};
    parseError_.code = E_OUTOFMEMORY;
    return E_OUTOFMEMORY;
  }
}

HRESULT DomDocument::setProperty(BSTR name, VARIANT value) {
  if (HRESULT hr = Enter({errors_, IID_IXMLDOMDocument2, QoFailOp::DocSetProperty}); hr != S_OK) return hr;
  const Property* property = FindProperty(name);
  if (property == nullptr) {
    return PostError(errors_, IID_IXMLDOMDocument2, E_INVALIDARG, u"The property is not supported.");
  }
  if (value.vt != VT_BSTR) {
    return PostError(errors_, IID_IXMLDOMDocument2, E_INVALIDARG, u"The property's value must be a string.");
  }
  return (this->*property->set)(ViewOf(value.bstrVal));
}

HRESULT DomDocument::getProperty(BSTR name, VARIANT* value) {
  if (HRESULT hr = Enter({errors_, IID_IXMLDOMDocument2}, value); hr != S_OK) return hr;
  const Property* property = FindProperty(name);
  if (property == nullptr) {
    return PostError(errors_, IID_IXMLDOMDocument2, E_INVALIDARG, u"The property is not supported.");
  }
  return (this->*property->get)(value);
}

HRESULT DomDocument::SetSelectionLanguage(std::u16string_view value) {
  // Nothing is stored, as XPath is the one language and GetSelectionLanguage answers it as a
  // constant.
  if (value != u"XPath") {
    return PostError(errors_, IID_IXMLDOMDocument2, E_INVALIDARG, u"SelectionLanguage supports only XPath.");
  }
  return S_OK;
}

HRESULT DomDocument::SetSelectionNamespaces(std::u16string_view value) {
  std::u16string reason;
  try {
    NamespaceBindings bindings;
    if (!bindings.Parse(value, reason)) {
      return PostError(errors_, IID_IXMLDOMDocument2, E_INVALIDARG, reason);
    }
    // Everything that can throw is done before the members change, so a bad value or a lack of
    // memory leaves the old bindings and their text in place together.
    std::u16string text(value);
    bindings_ = std::move(bindings);
    selectionNamespaces_ = std::move(text);
    // Paths were compiled with the old bindings: a cached `p:item` would go on matching the
    // namespace that `p` stood for before.
    ForgetPaths();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT DomDocument::GetSelectionLanguage(VARIANT* value) { return MakeBstrVariant(u"XPath", value); }

HRESULT DomDocument::GetSelectionNamespaces(VARIANT* value) {
  // Answers the text as it was set, not one rebuilt from the bindings.
  return MakeBstrVariant(selectionNamespaces_, value);
}

}  // namespace qo::dom

namespace {

HRESULT CreateDomDocument60(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  auto* document = new (std::nothrow) qo::dom::DomDocument();
  if (document == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = document->QueryInterface(riid, object);
  // Gives back the creator's reference: after a successful query the caller's remains, after a
  // failed one this frees the document.
  document->Release();
  return hr;
}

// CoCreateInstance's DOMDocument60, registered as the platform loads.
qo::BuiltInClass domDocument60(CLSID_DOMDocument60, &CreateDomDocument60);

}  // namespace
