/*
 * Loads documents through COM and turns what comes out into strings and plain structs that tests
 * can compare. Load and LoadStream run a load; LoadResultOf then joins its HRESULT, the dump that
 * Walk makes of the tree and the parse error into one LoadResult, which has its own equality and
 * printing. Text leaves COM as UTF-16 and is compared as UTF-8. COM error information is kept per
 * thread, so it has to be read on the thread of the failing call and before another call replaces
 * it.
 */
#include "dom_test_util.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace dom_test {

// Finds the variable by name at run time and changes it for the whole process, not just for one
// parser. Nested objects must end in reverse order, or an older saved value is overwritten by a
// newer one.
LibxmlMaxDepth::LibxmlMaxDepth(unsigned depth)
    : limit_(static_cast<unsigned*>(dlsym(RTLD_DEFAULT, "xmlParserMaxDepth"))) {
  EXPECT_NE(limit_, nullptr) << "libxml2's xmlParserMaxDepth is not in the process";
  // EXPECT_NE records the failure but does not stop, so this return is what keeps a null pointer
  // from being used. The destructor makes the same test.
  if (limit_ == nullptr) return;
  saved_ = *limit_;
  *limit_ = depth;
}

LibxmlMaxDepth::~LibxmlMaxDepth() {
  if (limit_ != nullptr) *limit_ = saved_;
}

// A high surrogate at the very end, or a low one without a high one before it, is not combined and
// takes the three-byte branch, so it stays visible in the output.
std::string Utf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The increment
      // consumes the second unit, so the loop does not see it again.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // U+20AC, for example, becomes E2 82 AC: the top four bits, then twice six bits.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Widens each char to one unit without decoding, so the input has to be ASCII.
std::u16string Utf16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// SysStringLen keeps embedded nulls and gives 0 for a null BSTR, which therefore reads as an empty
// string.
std::string Bstr::utf8() const { return Utf8({b_, SysStringLen(b_)}); }

// On failure the test is marked as failed but goes on, and the result is empty.
Ptr<IXMLDOMDocument2> NewDocument() {
  Ptr<IXMLDOMDocument2> document;
  HRESULT hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IXMLDOMDocument2, document.put_void());
  EXPECT_EQ(hr, S_OK);
  return document;
}

// The variant only borrows the stream, so it must not be cleared: VariantClear would release a
// reference that was never added.
HRESULT LoadStream(IXMLDOMDocument2* document, IUnknown* stream) {
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  source.punkVal = stream;
  // Starts as true so that a load that fails without writing the flag breaks the check below.
  VARIANT_BOOL loaded = VARIANT_TRUE;
  HRESULT hr = document->load(source, &loaded);
  EXPECT_EQ(loaded == VARIANT_TRUE, hr == S_OK);
  return hr;
}

// Unlike LoadStream, hands the result and the flag to the caller without comparing them. If no
// document can be created, neither is written, so callers should initialise them.
Ptr<IXMLDOMDocument2> Load(const std::string& bytes, HRESULT* hr, VARIANT_BOOL* loaded,
                           bool preserveWhiteSpace) {
  Ptr<IXMLDOMDocument2> document = NewDocument();
  if (!document) return document;
  document->put_preserveWhiteSpace(preserveWhiteSpace ? VARIANT_TRUE : VARIANT_FALSE);
  Ptr<IStream> stream(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                        static_cast<UINT>(bytes.size())));
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  source.punkVal = stream.get();
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT result = document->load(source, &ok);
  if (hr != nullptr) *hr = result;
  if (loaded != nullptr) *loaded = ok;
  return document;
}

namespace {

// A value that is not a string prints as "", the same as an empty one. Nothing is escaped, so a
// line break in the value also breaks the line of the dump.
std::string Quoted(IXMLDOMNode* node) {
  VARIANT value;
  VariantInit(&value);
  node->get_nodeValue(&value);
  std::string text = value.vt == VT_BSTR ? Utf8({value.bstrVal, SysStringLen(value.bstrVal)}) : "";
  VariantClear(&value);
  return "\"" + text + "\"";
}

// The leading space is part of the result, so a node without a namespace adds nothing to its line.
std::string NamespaceOf(IXMLDOMNode* node) {
  Bstr uri;
  if (node->get_namespaceURI(uri.put()) != S_OK) return "";
  return " {" + uri.utf8() + "}";
}

// Keeps the order of the map, which makes that order part of what a test compares. One entry
// reads, for example, a:y {urn:a}="2".
std::string AttributesOf(IXMLDOMNode* node) {
  Ptr<IXMLDOMNamedNodeMap> map;
  if (node->get_attributes(map.put()) != S_OK) return "";
  LONG length = 0;
  map->get_length(&length);
  std::string out;
  for (LONG i = 0; i < length; ++i) {
    Ptr<IXMLDOMNode> attribute;
    map->get_item(i, attribute.put());
    out += " " + NameOf(attribute.get()) + NamespaceOf(attribute.get()) + "=" + Quoted(attribute.get());
  }
  return out;
}

// Writes a node before its children, one entry each, indented by two spaces per level. It recurses
// once per level of the tree and needs a child list from leaf nodes too.
void WalkInto(IXMLDOMNode* node, int depth, std::string& out) {
  DOMNodeType type = NODE_INVALID;
  node->get_nodeType(&type);
  out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
  switch (type) {
    case NODE_ELEMENT:
      out += "<" + NameOf(node) + NamespaceOf(node) + AttributesOf(node) + ">";
      break;
    case NODE_TEXT:
      out += "T" + Quoted(node);
      break;
    case NODE_CDATA_SECTION:
      out += "C" + Quoted(node);
      break;
    case NODE_COMMENT:
      out += "#" + Quoted(node);
      break;
    case NODE_PROCESSING_INSTRUCTION:
      out += "?" + NameOf(node) + Quoted(node);
      break;
    default:
      out += NameOf(node);
  }
  out += "\n";
  Ptr<IXMLDOMNodeList> children;
  node->get_childNodes(children.put());
  LONG length = 0;
  children->get_length(&length);
  for (LONG i = 0; i < length; ++i) {
    Ptr<IXMLDOMNode> child;
    children->get_item(i, child.put());
    WalkInto(child.get(), depth + 1, out);
  }
}

}  // namespace

std::string Walk(IXMLDOMNode* node) {
  std::string out;
  WalkInto(node, 0, out);
  return out;
}

// The cast selects the overload for nodes; without it the function would call itself without end.
std::string Walk(IXMLDOMDocument2* document) { return Walk(static_cast<IXMLDOMNode*>(document)); }

std::string NameOf(IXMLDOMNode* node) {
  Bstr name;
  node->get_nodeName(name.put());
  return name.utf8();
}

std::string TextOf(IXMLDOMNode* node) {
  Bstr text;
  node->get_text(text.put());
  return text.utf8();
}

ParseErrorInfo ParseErrorOf(IXMLDOMDocument2* document) {
  ParseErrorInfo info;
  Ptr<IXMLDOMParseError> error;
  EXPECT_EQ(document->get_parseError(error.put()), S_OK);
  Bstr reason;
  error->get_errorCode(&info.code);
  error->get_reason(reason.put());
  error->get_line(&info.line);
  error->get_linepos(&info.linepos);
  error->get_filepos(&info.filepos);
  info.reason = reason.utf8();
  return info;
}

bool operator==(const LoadResult& a, const LoadResult& b) {
  return a.hr == b.hr && a.tree == b.tree && a.error.code == b.error.code && a.error.reason == b.error.reason &&
         a.error.line == b.error.line && a.error.linepos == b.error.linepos && a.error.filepos == b.error.filepos;
}

// Only the two codes are in hexadecimal; std::dec comes before the positions so that they print in
// decimal.
std::ostream& operator<<(std::ostream& out, const LoadResult& r) {
  return out << "hr 0x" << std::hex << r.hr << " code 0x" << r.error.code << std::dec << " at " << r.error.line
             << ":" << r.error.linepos << " (byte " << r.error.filepos << ") " << r.error.reason << "\n"
             << r.tree;
}

// Also used after a failed load, where the tree shows what the document holds then.
LoadResult LoadResultOf(IXMLDOMDocument2* document, HRESULT hr) {
  LoadResult result;
  result.hr = hr;
  result.tree = Walk(document);
  result.error = ParseErrorOf(document);
  return result;
}

LoadResult LoadResultOf(IUnknown* stream) {
  Ptr<IXMLDOMDocument2> document = NewDocument();
  HRESULT hr = LoadStream(document.get(), stream);
  return LoadResultOf(document.get(), hr);
}

// A failing HRESULT means that the object has no ISupportErrorInfo, which differs from the S_FALSE
// of an interface that reports no error.
HRESULT SupportsErrorInfo(IUnknown* object, const IID& iid) {
  Ptr<ISupportErrorInfo> support;
  HRESULT hr = object->QueryInterface(IID_ISupportErrorInfo, support.put_void());
  if (FAILED(hr)) return hr;
  return support->InterfaceSupportsErrorInfo(iid);
}

// GetErrorInfo removes the object from the thread, so a second call returns "". An empty result
// means no error object or no description.
std::string TakeErrorDescription() {
  Ptr<IErrorInfo> info;
  if (GetErrorInfo(0, info.put()) != S_OK || !info) return "";
  Bstr description;
  info->GetDescription(description.put());
  return description.utf8();
}

}  // namespace dom_test
