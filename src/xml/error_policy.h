// Where a failing platform call ends. Three places catch, or do not:
//
// - the loading and the walk over the root's children catch nothing, so
//   what they raise reaches the host;
// - an element reader (ReaderGuard) catches COM errors only: the element is
//   left out and the code becomes the thread's last-error value, while
//   running out of memory goes on to the host, which gets no half-filled
//   record;
// - an attribute or value access operation (AccessGuard) catches everything,
//   since its callers look only at its 0 or 1: a COM error leaves its code as
//   the last-error value, anything else (std::bad_alloc included) nothing,
//   and the record lacks that attribute or value.
//
// kCallPolicies says, for every call the library makes (or that the
// platform makes for it, such as its string allocations), how its answer is
// taken and where a failure can end. The fault sweep holds each failing call
// to its row.
#pragma once

#include <comdef.h>

#include <cstdint>

namespace qoptpc {

// How the library takes a call's HRESULT.
enum class Check : std::uint8_t {
  Raises,   // checked: a failure raises a COM error
  Answers,  // a failure is the answer "there is none"
  Ignored,  // unchecked: only whether something came back counts
};

// Where a failure ends; a call that several places make can end in each.
enum Ends : std::uint8_t {
  kEndsAtHost = 1,    // raised by the loading or the walk: the host gets the COM error
  kCostsElement = 2,  // raised inside an element reader: the element is left out
  kCostsValue = 4,    // raised inside an access operation: the attribute or value is lost
  kReadsAsNone = 8,   // taken as nothing there: what depends on it is left out, unreported
};

struct CallPolicy {
  const char* name;  // the interface and method, as the platform names the call
  Check check;
  std::uint8_t ends;  // Ends, or'ed
};

inline constexpr CallPolicy kCallPolicies[] = {
    // Creating and configuring the document: a document that cannot be had
    // gives the record's defaults.
    {"CoCreateInstance", Check::Ignored, kReadsAsNone},
    {"OleRun", Check::Ignored, kReadsAsNone},
    {"QueryInterface(IXMLDOMDocument2)", Check::Ignored, kReadsAsNone},
    {"IStream::Seek", Check::Ignored, kReadsAsNone},  // loading starts where the stream is
    {"IXMLDOMDocument::put_async", Check::Ignored, kReadsAsNone},
    {"IXMLDOMDocument2::setProperty", Check::Raises, kEndsAtHost},
    {"IXMLDOMDocument::load", Check::Raises, kEndsAtHost},
    {"IXMLDOMDocument::get_documentElement", Check::Ignored, kReadsAsNone},
    // The strings and variants the library makes raise when they cannot be
    // made; those the DOM makes inside a call fail that call instead.
    {"SysAllocString", Check::Raises, kEndsAtHost | kCostsValue | kReadsAsNone},
    {"VariantCopy", Check::Raises, kEndsAtHost | kReadsAsNone},
    {"MultiByteToWideChar", Check::Raises, kEndsAtHost | kReadsAsNone},
    // Walking children: the root's by the walk, an element's by its reader,
    // a psf:Value's by ReadValueText.
    {"IXMLDOMNode::hasChildNodes", Check::Raises, kEndsAtHost | kCostsElement | kCostsValue},
    {"IXMLDOMNodeList::get_length", Check::Raises, kEndsAtHost | kCostsElement},
    {"IXMLDOMNode::get_childNodes", Check::Ignored, kReadsAsNone},
    {"IXMLDOMNodeList::get_item", Check::Ignored, kReadsAsNone},
    {"IXMLDOMNode::get_nodeName", Check::Ignored, kReadsAsNone},
    // Attributes: the count a reader asks for is unchecked; the lookup of
    // one attribute by name is checked, and so is asking the node found for
    // its attribute interface (E_NOINTERFACE aside, which is no attribute).
    {"IXMLDOMNode::get_attributes", Check::Ignored, kReadsAsNone},
    {"IXMLDOMNamedNodeMap::get_length", Check::Ignored, kReadsAsNone},
    {"IXMLDOMNamedNodeMap::getNamedItem", Check::Raises, kCostsValue},
    {"QueryInterface(IXMLDOMAttribute)", Check::Raises, kCostsValue},
    {"IXMLDOMAttribute::get_value", Check::Ignored, kReadsAsNone},
    // A psf:Value's text. A missing first child of a value that has children
    // is used all the same, which raises E_POINTER inside the operation.
    {"IXMLDOMNode::selectSingleNode", Check::Answers, kReadsAsNone},
    {"IXMLDOMNode::get_firstChild", Check::Ignored, kCostsValue},
    {"IXMLDOMNode::get_nodeValue", Check::Answers, kReadsAsNone},
};

// Raises a COM error for a failing HRESULT of a checked call on `object`.
template <class Pointer>
void RaiseIfFailed(HRESULT hr, const Pointer& object, const IID& iid) {
  if (FAILED(hr)) _com_issue_errorex(hr, object, iid);
}

// An element reader's body: 0 and the code as last-error value for a COM
// error; any other exception is the host's.
template <class Body>
int ReaderGuard(Body&& body) {
  try {
    return body();
  } catch (const _com_error& error) {
    SetLastError(static_cast<DWORD>(error.Error()));
    return 0;
  }
}

// An access operation's body: 0 for anything raised, with a COM error's code
// as last-error value.
template <class Body>
int AccessGuard(Body&& body) noexcept {
  try {
    return body();
  } catch (const _com_error& error) {
    SetLastError(static_cast<DWORD>(error.Error()));
  } catch (...) {
  }
  return 0;
}

}  // namespace qoptpc
