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
#include <qo_failpoint_ops.h>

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

// One row for each call of the platform's failpoint table
// (qo_failpoint_ops.h), whose last two columns are this policy's:
// - creating and configuring the document: a document that cannot be had
//   gives the record's defaults, loading starts where the stream is, and
//   only the selection namespaces and the load itself are checked;
// - the strings and variants the library makes raise when they cannot be
//   made; those the DOM makes inside a call fail that call instead;
// - walking children: the root's by the walk, an element's by its reader,
//   a psf:Value's by ReadValueText;
// - attributes: the count a reader asks for is unchecked; the lookup of one
//   attribute by name is checked, and so is asking the node found for its
//   attribute interface (E_NOINTERFACE aside, which is no attribute);
// - a psf:Value's text: a missing first child of a value that has children
//   is used all the same, which raises E_POINTER inside the operation.
#define QO_CALL_POLICY(op, name, check, ends) {name, Check::check, ends},
inline constexpr CallPolicy kCallPolicies[] = {QO_FAILPOINT_OPS(QO_CALL_POLICY)};
#undef QO_CALL_POLICY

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
