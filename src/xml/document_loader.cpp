#include "xml/document_loader.h"

#include "xml/error_policy.h"

#include <utility>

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
  RaiseIfFailed(document->setProperty(name, binding), document, IID_IXMLDOMDocument2);
}

int Load(const IXMLDOMDocument2Ptr& document, const _variant_t& stream) {
  VARIANT_BOOL loaded = VARIANT_FALSE;
  RaiseIfFailed(document->load(_variant_t(stream), &loaded), document, IID_IXMLDOMDocument);
  return loaded != VARIANT_FALSE ? 1 : 0;
}

}  // namespace

int LoadPrintSchemaDocument(IStream* stream, LoadedDocument& loaded) {
  LARGE_INTEGER start{};
  ULARGE_INTEGER position{};
  stream->Seek(start, STREAM_SEEK_SET, &position);

  IXMLDOMDocument2Ptr document = CreateDocument();
  if (!document) return 0;
  Configure(document);
  _variant_t held(static_cast<IUnknown*>(stream));
  if (Load(document, held) == 0) return 0;
  loaded.document = document;
  loaded.stream = std::move(held);
  return 1;
}

}  // namespace qoptpc
