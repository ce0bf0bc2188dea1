// What a DOMDocument60 makes of a stream, as the read-size target compares
// it: the load's answer, the parse error's fields, and the tree as one text.
#pragma once

#include <comdef.h>
#include <msxml6.h>

#include <string>

#include "fuzz_support.h"

namespace qo_fuzz {

_COM_SMARTPTR_TYPEDEF(IXMLDOMDocument2, IID_IXMLDOMDocument2);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNode, IID_IXMLDOMNode);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNamedNodeMap, IID_IXMLDOMNamedNodeMap);
_COM_SMARTPTR_TYPEDEF(IXMLDOMParseError, IID_IXMLDOMParseError);

struct LoadOutcome {
  HRESULT hr = S_OK;
  bool loaded = false;
  LONG code = 0;
  LONG line = 0;
  LONG linepos = 0;
  LONG filepos = 0;
  std::u16string reason;
  std::u16string tree;  // empty unless loaded
};

namespace outcome_detail {

inline std::u16string TextOf(BSTR text) {
  return text == nullptr ? std::u16string() : std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

// A field of the tree's text; the separators cannot occur in a document.
inline void Put(std::u16string& tree, BSTR text) {
  tree += TextOf(text);
  tree += u'\x01';
}

inline void PutValue(std::u16string& tree, IXMLDOMNode* node) {
  _variant_t value;
  if (FAILED(node->get_nodeValue(&value))) Fail("get_nodeValue");
  tree += value.vt == VT_BSTR ? TextOf(value.bstrVal) : u"\x03";
  tree += u'\x01';
}

inline void PutNames(std::u16string& tree, IXMLDOMNode* node) {
  DOMNodeType type = NODE_INVALID;
  _bstr_t name, uri;
  if (FAILED(node->get_nodeType(&type)) || FAILED(node->get_nodeName(name.GetAddress())) ||
      FAILED(node->get_namespaceURI(uri.GetAddress()))) {
    Fail("a node's names");
  }
  tree += static_cast<char16_t>(u'0' + type);
  Put(tree, name);
  Put(tree, uri);
}

inline void PutAttributes(std::u16string& tree, IXMLDOMNode* node) {
  IXMLDOMNamedNodeMapPtr attributes;
  if (FAILED(node->get_attributes(&attributes)) || !attributes) return;  // not an element
  LONG count = 0;
  if (FAILED(attributes->get_length(&count))) Fail("the attributes' length");
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMNodePtr attribute;
    if (FAILED(attributes->get_item(i, &attribute)) || !attribute) Fail("an attribute");
    PutNames(tree, attribute);
    PutValue(tree, attribute);
  }
}

// The node and everything below it, in document order. The DOM's depth
// limit bounds the recursion.
inline void PutNode(std::u16string& tree, IXMLDOMNode* node) {
  PutNames(tree, node);
  PutValue(tree, node);
  PutAttributes(tree, node);
  IXMLDOMNodePtr child;
  if (FAILED(node->get_firstChild(&child))) Fail("get_firstChild");
  while (child) {
    PutNode(tree, child);
    IXMLDOMNodePtr next;
    if (FAILED(child->get_nextSibling(&next))) Fail("get_nextSibling");
    child = next;
  }
  tree += u'\x02';
}

inline void ReadParseError(const IXMLDOMDocument2Ptr& document, LoadOutcome& outcome) {
  IXMLDOMParseErrorPtr error;
  if (FAILED(document->get_parseError(&error)) || !error) Fail("get_parseError");
  _bstr_t reason;
  if (FAILED(error->get_errorCode(&outcome.code)) || FAILED(error->get_line(&outcome.line)) ||
      FAILED(error->get_linepos(&outcome.linepos)) || FAILED(error->get_filepos(&outcome.filepos)) ||
      FAILED(error->get_reason(reason.GetAddress()))) {
    Fail("the parse error's fields");
  }
  outcome.reason = TextOf(reason);
}

}  // namespace outcome_detail

// Loads the stream from its start into a new document.
inline LoadOutcome LoadOutcomeOf(IStream* stream) {
  using namespace outcome_detail;
  LARGE_INTEGER start{};
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) Fail("Seek");
  IXMLDOMDocument2Ptr document;
  if (FAILED(document.CreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER))) {
    Fail("CoCreateInstance(DOMDocument60)");
  }
  document->put_async(VARIANT_FALSE);
  LoadOutcome outcome;
  VARIANT_BOOL loaded = VARIANT_FALSE;
  outcome.hr = document->load(_variant_t(static_cast<IUnknown*>(stream)), &loaded);
  outcome.loaded = loaded != VARIANT_FALSE;
  ReadParseError(document, outcome);
  if (outcome.loaded) PutNode(outcome.tree, document);
  return outcome;
}

}  // namespace qo_fuzz
