/*
 * Settles whether an XML document loaded, and gathers the parser's error or the facts of the root.
 * CheckLoads parses a stream itself, while VerdictOfLoad reads the outcome of a load made
 * elsewhere. Both end in Describe or InspectRoot, so their verdicts can be compared field by
 * field.
 */
#include "load_check.h"

#include <comdef.h>
#include <msxml6.h>
#include <qo_utf8.h>

#include "terminal_text.h"

namespace ptpc {
namespace {

_COM_SMARTPTR_TYPEDEF(IXMLDOMDocument2, IID_IXMLDOMDocument2);
_COM_SMARTPTR_TYPEDEF(IXMLDOMParseError, IID_IXMLDOMParseError);
_COM_SMARTPTR_TYPEDEF(IXMLDOMElement, IID_IXMLDOMElement);

std::string Utf8(const _bstr_t& text) { return QoUtf8FromCString(CString(text)); }

// Running out of memory is the tool's failure, not the document's.
void RaiseOutOfMemory(HRESULT hr) {
  // Other failures pass in silence, so callers give their variables usable defaults first.
  if (hr == E_OUTOFMEMORY) _com_issue_error(hr);
}

LoadFailure Describe(IXMLDOMDocument2* document) {
  IXMLDOMParseErrorPtr error;
  RaiseOutOfMemory(document->get_parseError(&error));
  LoadFailure failure{0, 0, "the document could not be loaded"};
  if (!error) return failure;
  LONG line = 0, column = 0;
  RaiseOutOfMemory(error->get_line(&line));
  RaiseOutOfMemory(error->get_linepos(&column));
  _bstr_t reason;
  RaiseOutOfMemory(error->get_reason(reason.GetAddress()));
  failure.line = line;
  failure.column = column;
  // An empty reason keeps the general text set above, so the failure line does not end blank.
  if (reason.length() > 0) failure.reason = Utf8(reason);
  return failure;
}

}  // namespace

Verdict CheckLoads(IStream* stream) {
  IXMLDOMDocument2Ptr document;
  HRESULT hr = document.CreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER);
  RaiseOutOfMemory(hr);
  if (FAILED(hr)) return {LoadFailure{0, 0, "the XML parser is not available"}, {}};
  // The load must be finished when load returns, as its result is read at once.
  document->put_async(VARIANT_FALSE);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  hr = document->load(_variant_t(static_cast<IUnknown*>(stream)), &loaded);
  RaiseOutOfMemory(hr);
  // Malformed XML comes back as S_FALSE, which SUCCEEDED accepts, so the flag must be tested as
  // well.
  if (SUCCEEDED(hr) && loaded == VARIANT_TRUE) return {std::nullopt, InspectRoot(document)};
  return {Describe(document), {}};
}

Verdict VerdictOfLoad(IXMLDOMDocument2* document) {
  IXMLDOMParseErrorPtr error;
  RaiseOutOfMemory(document->get_parseError(&error));
  LONG code = 0;
  if (error) RaiseOutOfMemory(error->get_errorCode(&code));
  // The stored parse error may itself be E_OUTOFMEMORY although the calls that fetched it
  // succeeded.
  RaiseOutOfMemory(code);
  if (code != 0) return {Describe(document), {}};
  IXMLDOMElementPtr root;
  RaiseOutOfMemory(document->get_documentElement(&root));
  // A document that parsed has a root element, so no error and no root means that no load took
  // place.
  if (!root) throw Trouble("the library's XML document was never loaded");
  return {std::nullopt, InspectRoot(document)};
}

std::string FailureLine(const std::string& file, const LoadFailure& failure) {
  return file + ":" + std::to_string(failure.line) + ":" + std::to_string(failure.column) + ": " +
         Escaped(failure.reason);
}

}  // namespace ptpc
