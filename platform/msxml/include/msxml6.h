// The XML DOM of the class DOMDocument60.
//
// Conventions of every object below:
// - An absent result answers S_FALSE with a null out value (VT_NULL for a
//   VARIANT where the documentation of the call says so).
// - Out values are written before returning, on failure too: pointers and
//   BSTRs become null, VARIANTs VT_EMPTY, counts 0, flags VARIANT_FALSE.
// - A null out pointer answers E_INVALIDARG.
// - A BSTR that cannot be allocated answers E_OUTOFMEMORY.
// - IDispatch is not offered: its methods answer E_NOTIMPL.
// - Every object answers ISupportErrorInfo. It answers S_OK for an interface
//   only after the object itself has put a description of a failed call of
//   that interface into the thread's error information (source
//   "QoPlatform.DOMDocument60"), and S_FALSE otherwise.
// - A node object keeps its document and the loaded tree that it belongs to
//   alive: nodes stay usable after the document is released or reloaded.
// - One thread at a time uses a document together with the objects that it
//   handed out (nodes, lists, maps, its parse error): their reference
//   counts are plain ones, so AddRef and Release are uses too. Another
//   thread may take the document and its objects over once the first is
//   done with them, through a synchronisation between the two (a lock, a
//   join, a release store that the other thread acquires), as for any
//   unshared data. The document's own count is atomic: the host's last
//   reference to a document may be released on any thread, even while the
//   thread that uses it still holds objects that it handed out (they keep
//   the document alive).
#pragma once

#include <oaidl.h>

extern "C" QO_PLATFORM_API const CLSID CLSID_DOMDocument60;
extern "C" QO_PLATFORM_API const IID IID_IXMLDOMNode;
extern "C" QO_PLATFORM_API const IID IID_IXMLDOMNodeList;
extern "C" QO_PLATFORM_API const IID IID_IXMLDOMNamedNodeMap;
extern "C" QO_PLATFORM_API const IID IID_IXMLDOMAttribute;
extern "C" QO_PLATFORM_API const IID IID_IXMLDOMElement;
extern "C" QO_PLATFORM_API const IID IID_IXMLDOMParseError;
extern "C" QO_PLATFORM_API const IID IID_IXMLDOMDocument;
extern "C" QO_PLATFORM_API const IID IID_IXMLDOMDocument2;

enum DOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12,
};

struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMDocument;

// Results follow one rule: an absent result answers S_FALSE with a null out
// value; out values are written before returning, also on failure.
//
// nodeName is the qualified name as written ("psf:Value"), "#text",
// "#cdata-section", "#comment", a processing instruction's target, or
// "#document". nodeValue is VT_NULL with S_FALSE for elements and the
// document; the text of texts, sections, comments and attributes, and the
// data of a processing instruction otherwise. text of an element or of the
// document joins the text and CDATA sections below it (comments and
// instructions excluded); of any other node it is its value.
// namespaceURI, prefix and baseName answer for elements, attributes and
// (baseName only) processing instructions; an empty or absent component answers
// S_FALSE with null. A namespace declaration is an attribute "xmlns:p" or
// "xmlns" in the namespace "http://www.w3.org/2000/xmlns/".
// parentNode of a top-level node is the document; the document and
// attributes have none. attributes answers a map for elements only (also an
// empty one), S_FALSE with null for other nodes. childNodes always answers
// a list. hasChildNodes answers S_OK with VARIANT_TRUE or S_FALSE with
// VARIANT_FALSE. ownerDocument of the document is absent.
//
// selectSingleNode evaluates a subset of XPath 1.0 from this node: a
// relative location path of one or more steps joined by '/', each step an
// optional "child::" followed by a name test: prefix:local, local, prefix:*
// or *. White space may stand around steps, '/' and "::". Name tests match
// elements only, by namespace URI and local name: a prefix stands for the
// URI that the document's SelectionNamespaces binds to it ("xml" is always
// bound), and an unprefixed name matches only elements in no namespace. The
// answer is the first match in document order, or S_FALSE with null. Any
// other expression (absolute paths, "//", predicates, functions, other
// axes, unions), an unbound prefix, and a null or empty query answer E_FAIL
// with error information for IID_IXMLDOMNode that says why.
struct IXMLDOMNode : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** children) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode** child) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_lastChild(IXMLDOMNode** child) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_previousSibling(IXMLDOMNode** sibling) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode** sibling) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
  virtual HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* hasChild) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ownerDocument(IXMLDOMDocument** document) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_text(BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR query, IXMLDOMNode** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefix) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_baseName(BSTR* name) = 0;
};

// A node's children: length and item take constant time; item outside
// 0..length-1 answers S_FALSE with null. nextNode walks from the start (or
// from reset) and answers S_FALSE with null past the end.
struct IXMLDOMNodeList : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** item) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_length(LONG* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** next) = 0;
  virtual HRESULT STDMETHODCALLTYPE reset() = 0;
};

// An element's attributes: its namespace declarations first, then its other
// attributes, each in document order. getNamedItem compares the qualified
// name as written, exactly: "xsi:type" finds only an attribute written with
// the prefix xsi.
struct IXMLDOMNamedNodeMap : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE getNamedItem(BSTR name, IXMLDOMNode** item) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** item) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_length(LONG* length) = 0;
};

struct IXMLDOMAttribute : IXMLDOMNode {
  virtual HRESULT STDMETHODCALLTYPE get_name(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_value(VARIANT* value) = 0;
};

// getAttribute finds like getNamedItem; an absent attribute answers VT_NULL
// with S_FALSE.
struct IXMLDOMElement : IXMLDOMNode {
  virtual HRESULT STDMETHODCALLTYPE get_tagName(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) = 0;
};

// What the last load found. errorCode is 0 after a load that succeeded.
// Otherwise it is negative: 0xC00CE000 combined with libxml2's error number
// for a document that is not well-formed (0xC00CE06F for a DOCTYPE, whose
// reason is "DTD is prohibited."; 0xC00CE001 for a document past one of the
// DOM's limits, see IXMLDOMDocument; 0xC00CE005 for a document that ends
// early; 0xC00CE009 for bytes that are not UTF-8, and for UTF-16 with a lone
// surrogate or an odd last byte), the failing Read's HRESULT when the stream
// could not be read (E_UNEXPECTED for a Read that threw), or E_OUTOFMEMORY.
// url and srcText are empty.
//
// reason is one line in plain words, lower case first, with no line end and
// no trailing space or colon, that names the fault and the names it concerns
// as written: "the document is empty", "the document ends inside the element
// 'psf:Feature' opened on line 2", "the end tag 'psf:PrintTicket' does not
// match the start tag 'psf:Feature' on line 2". Invalid UTF-8 names the first
// bad byte and its offset from where the load began to read ("the document
// is not valid UTF-8: bad byte 0xC3 at offset 120"), invalid UTF-16 the lone
// surrogate or the odd last byte ("the document is not valid UTF-16: lone
// surrogate 0xD800 at offset 46"); a size limit names its number of bytes
// (10000000 for a comment, an instruction, an attribute value, and for a
// start tag, an end tag or a CDATA section as a whole; 1073741824 for a
// text; 50000 for a name), a count limit the element and the count ("the
// element 'psf:Feature' has more than 256 attributes"). A fault with no
// wording of its own keeps libxml2's message, made one line. line and
// linepos are 1-based, linepos counted in characters: where the parser found
// the fault, at it or just after it (for a count limit, the attribute that
// passes it), and the end of the document when it ends early. filepos is the
// offset in the decoded input (of the bad byte in the stream for invalid
// UTF-8 or UTF-16). None of these depend on how many bytes each Read of the
// stream returns.
struct IXMLDOMParseError : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_errorCode(LONG* code) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_url(BSTR* url) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_reason(BSTR* reason) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_srcText(BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_line(LONG* line) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_linepos(LONG* column) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_filepos(LONG* position) = 0;
};

// A new document has async VARIANT_TRUE (loading is always synchronous
// whatever it is) and preserveWhiteSpace VARIANT_FALSE, and no document
// element.
//
// load takes a VT_UNKNOWN or VT_DISPATCH source that answers IStream or
// ISequentialStream (anything else is E_INVALIDARG, with error
// information). It reads from the stream's current position to its end,
// never seeks, and keeps no reference to it on any way out. A Read that
// throws (which a COM method must not) fails the load as a failed read,
// E_UNEXPECTED with the reason "the stream could not be read (Read threw an
// exception: ...)"; std::bad_alloc from Read makes load answer
// E_OUTOFMEMORY. No exception leaves load. loadXML parses the text as
// UTF-16, whatever encoding its declaration names. A document that does not
// load replaces the previous tree with none.
//
// What loads: well-formed, namespace-well-formed XML in UTF-8 (with or
// without a byte order mark), UTF-16 (with a byte order mark, or beginning
// "<?" in UTF-16), or an encoding that libxml2 knows declared in a document
// that begins in ASCII (ISO-8859-1, windows-1252, ...). Refused: a DOCTYPE of
// any kind, an undeclared prefix, entities other than the five predefined
// ones, bytes that do not decode (lone surrogates in UTF-16 included,
// wherever they stand), a byte order mark or UTF-16 beginning that the
// declared encoding contradicts, UCS-4 and EBCDIC.
// Nothing outside the document is ever read, and nothing is printed.
//
// Limits: the DOM's own, whatever libxml2's process-wide settings (its
// xmlParserMaxDepth among them) or the host set. Refused: elements nested
// deeper than 256; a start tag with more than 256 attributes (namespace
// declarations not counted) or more than 64 namespace declarations; more
// than 128 namespace declarations in scope at once (those of the open
// elements and of the tag being read). The counts are taken as the bytes
// come in, before libxml2 parses the tag, so that every document loads or is
// refused in time linear in its size.
//
// White space: a text of spaces, tabs and line ends only is dropped unless
// preserveWhiteSpace is VARIANT_TRUE or xml:space="preserve" is in scope
// (xml:space="default" ends it). Adjacent character data and references make
// one text node; each CDATA section is a node of its own, kept even when
// blank. Comments and processing instructions are nodes, at document level
// too; the XML declaration is not.
struct IXMLDOMDocument : IXMLDOMNode {
  virtual HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** root) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** error) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_async(VARIANT_BOOL* async) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL async) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_preserveWhiteSpace(VARIANT_BOOL* preserve) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_preserveWhiteSpace(VARIANT_BOOL preserve) = 0;
  // Parses the whole source before returning; the answer says whether a
  // well-formed document was loaded (S_FALSE and VARIANT_FALSE otherwise).
  virtual HRESULT STDMETHODCALLTYPE load(VARIANT source, VARIANT_BOOL* loaded) = 0;
  virtual HRESULT STDMETHODCALLTYPE loadXML(BSTR xml, VARIANT_BOOL* loaded) = 0;
};

// Properties: "SelectionLanguage" accepts only "XPath". "SelectionNamespaces"
// takes white-space separated declarations xmlns:p='uri', xmlns:p="uri" or
// xmlns='uri' (which name tests ignore), and replaces the prefixes that
// selectSingleNode knows. Values must be VT_BSTR; a malformed value and any
// other name answer E_INVALIDARG with error information for
// IID_IXMLDOMDocument2. getProperty answers what was set.
struct IXMLDOMDocument2 : IXMLDOMDocument {
  virtual HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) = 0;
  virtual HRESULT STDMETHODCALLTYPE getProperty(BSTR name, VARIANT* value) = 0;
};
