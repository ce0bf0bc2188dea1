// Documents for the library's tests: a stream over XML text, and elements
// taken from a loaded document.
#pragma once

#include <afxstr.h>
#include <comdef.h>
#include <msxml6.h>
#include <shlwapi.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace qo_test {

_COM_SMARTPTR_TYPEDEF(IXMLDOMDocument2, IID_IXMLDOMDocument2);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNode, IID_IXMLDOMNode);
_COM_SMARTPTR_TYPEDEF(IXMLDOMElement, IID_IXMLDOMElement);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNodeList, IID_IXMLDOMNodeList);

// The Print Schema Framework namespace bound to a prefix of the test's own,
// as an attribute with a leading space (a string literal).
#define QO_PSF_AS(prefix)                                     \
  " xmlns:" prefix                                            \
  "=\"http://schemas.microsoft.com/windows/2003/08/printing/" \
  "printschemaframework\""

// The namespace declarations of a Print Schema document.
inline constexpr std::string_view kNamespaces =
    QO_PSF_AS("psf")
    " xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";

// A PrintTicket root with the usual namespaces around `body`.
inline std::string Ticket(std::string_view body) {
  return "<psf:PrintTicket" + std::string(kNamespaces) + " version=\"1\">" + std::string(body) +
         "</psf:PrintTicket>";
}

inline std::string Capabilities(std::string_view body) {
  return "<psf:PrintCapabilities" + std::string(kNamespaces) + " version=\"1\">" +
         std::string(body) + "</psf:PrintCapabilities>";
}

inline IStreamPtr StreamOf(std::string_view bytes) {
  IStreamPtr stream;
  stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                  static_cast<UINT>(bytes.size())));
  return stream;
}

// The stream's reference count, read by adding and dropping one reference.
inline ULONG RefCount(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// Loads `xml` the way the library does (psf bound for selection) and gives
// the document; fails the test when it does not load.
inline IXMLDOMDocument2Ptr LoadDocument(std::string_view xml) {
  IXMLDOMDocument2Ptr document;
  EXPECT_EQ(document.CreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  if (!document) return document;
  document->put_async(VARIANT_FALSE);
  _variant_t binding(
      "xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'");
  document->setProperty(_bstr_t("SelectionNamespaces"), binding);
  IStreamPtr stream = StreamOf(xml);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  document->load(_variant_t(static_cast<IUnknown*>(stream.GetInterfacePtr())), &loaded);
  EXPECT_EQ(loaded, VARIANT_TRUE) << xml;
  return document;
}

// A loaded document and its root's child list, all nodes included; the
// list is null when the document does not load or has no root.
struct RootChildList {
  IXMLDOMDocument2Ptr document;
  IXMLDOMNodeListPtr list;
};

inline RootChildList RootChildren(std::string_view xml) {
  RootChildList children;
  children.document = LoadDocument(xml);
  if (!children.document) return children;
  IXMLDOMElementPtr root;
  children.document->get_documentElement(&root);
  if (root) root->get_childNodes(&children.list);
  return children;
}

// The element nodes of `list` in document order, at most `limit` of them
// (the walk stops there); none for a null list.
inline std::vector<IXMLDOMNodePtr> ElementsOf(IXMLDOMNodeList* list, std::size_t limit = SIZE_MAX) {
  std::vector<IXMLDOMNodePtr> elements;
  LONG count = 0;
  if (list) list->get_length(&count);
  for (LONG i = 0; i < count && elements.size() < limit; ++i) {
    IXMLDOMNodePtr child;
    list->get_item(i, &child);
    DOMNodeType type = NODE_INVALID;
    if (child) child->get_nodeType(&type);
    if (type == NODE_ELEMENT) elements.push_back(child);
  }
  return elements;
}

// The first element child of the root of `xml` (which must load): the
// element under test, wrapped in a root that declares the namespaces.
inline IXMLDOMNodePtr FirstElement(std::string_view body) {
  std::vector<IXMLDOMNodePtr> elements = ElementsOf(RootChildren(Ticket(body)).list, 1);
  return elements.empty() ? nullptr : elements.front();
}

inline std::basic_string<WCHAR> Text(const CString& text) {
  return std::basic_string<WCHAR>(text.GetString());
}

}  // namespace qo_test
