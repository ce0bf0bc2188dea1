// IXMLDOMParseError: a copy of what the last load found.
#include <new>

#include "dom_node.h"

namespace qo::dom {
namespace {

// Serves one load's error to COM callers as read-only properties. Each getter hands a field, or an
// empty text, to Number or Text, which call Enter before writing the result. The error is held by
// value, so a later load cannot change what this object reports.
class DomParseError final : public ComObject<DomParseError>,
                            public DispatchStubs<IXMLDOMParseError>,
                            public ISupportErrorInfo {
 public:
  static constexpr InterfaceEntry<DomParseError> kInterfaces[] = {
      {&IID_IXMLDOMParseError, &CastTo<DomParseError, IXMLDOMParseError>},
      {&IID_IDispatch, &CastTo<DomParseError, IDispatch>},
      {&IID_ISupportErrorInfo, &CastTo<DomParseError, ISupportErrorInfo>},
  };

  explicit DomParseError(const ParseError& error) : error_(error) {}

  QO_IMPLEMENT_IUNKNOWN

  HRESULT STDMETHODCALLTYPE get_errorCode(LONG* code) override { return Number(error_.code, code); }
  // ParseError carries no URL, so this answer does not depend on what the load found; get_srcText
  // works the same way.
  HRESULT STDMETHODCALLTYPE get_url(BSTR* url) override { return Text({}, url); }
  HRESULT STDMETHODCALLTYPE get_reason(BSTR* reason) override { return Text(error_.reason, reason); }
  HRESULT STDMETHODCALLTYPE get_srcText(BSTR* text) override { return Text({}, text); }
  HRESULT STDMETHODCALLTYPE get_line(LONG* line) override { return Number(error_.line, line); }
  HRESULT STDMETHODCALLTYPE get_linepos(LONG* column) override {
    return Number(error_.linepos, column);
  }
  HRESULT STDMETHODCALLTYPE get_filepos(LONG* position) override {
    return Number(error_.filepos, position);
  }
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override { return errors_.Supports(riid); }

 private:
  HRESULT Number(LONG value, LONG* out) {
    // Any result but S_OK, even another success code, goes straight back to the caller and leaves
    // the value unwritten.
    if (HRESULT hr = Enter({errors_, IID_IXMLDOMParseError}, out); hr != S_OK) return hr;
    *out = value;
    return S_OK;
  }
  HRESULT Text(std::u16string_view value, BSTR* out) {
    if (HRESULT hr = Enter({errors_, IID_IXMLDOMParseError}, out); hr != S_OK) return hr;
    // The caller gets its own BSTR, not a view into error_, and a failure to make it is returned.
    return MakeBstr(value, out);
  }

  ParseError error_;
  ErrorSupport errors_;
};

}  // namespace

HRESULT NewParseError(const ParseError& error, IXMLDOMParseError** out) {
  return NewObject<DomParseError>(error, out);
}

}  // namespace qo::dom
