#include "xml/document_loader.h"

namespace qoptpc {
namespace {

// Stored as 8-bit text and converted through the ANSI code page when used.
constexpr const char* kSelectionNamespacesProperty = "SelectionNamespaces";
constexpr const char* kPsfBinding =
    "xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'";

// Every one of the three calls may fail; none of them is reported.
IXMLDOMDocument2Ptr CreateDocument() {
  IXMLDOMDocument2Ptr document;
  document.CreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL);
  return document;
}

void Configure(const IXMLDOMDocument2Ptr& document) {
  document->put_async(VARIANT_FALSE);
  _bstr_t name(kSelectionNamespacesProperty);
  _variant_t binding(kPsfBinding);
  HRESULT hr = document->setProperty(name, binding);
  if (FAILED(hr)) _com_issue_errorex(hr, document, IID_IXMLDOMDocument2);
}

bool Load(const IXMLDOMDocument2Ptr& document, const _variant_t& stream) {
  VARIANT_BOOL loaded = VARIANT_FALSE;
  HRESULT hr = document->load(_variant_t(stream), &loaded);
  if (FAILED(hr)) _com_issue_errorex(hr, document, IID_IXMLDOMDocument);
  return loaded != VARIANT_FALSE;
}

}  // namespace

bool LoadPrintSchemaDocument(IStream* stream, LoadedDocument& loaded) {
  LARGE_INTEGER start{};
  ULARGE_INTEGER position{};
  stream->Seek(start, STREAM_SEEK_SET, &position);

  IXMLDOMDocument2Ptr document = CreateDocument();
  if (!document) return false;
  Configure(document);
  _variant_t held(static_cast<IUnknown*>(stream));
  if (!Load(document, held)) return false;
  loaded.document = document;
  loaded.stream = std::move(held);
  return true;
}

}  // namespace qoptpc
