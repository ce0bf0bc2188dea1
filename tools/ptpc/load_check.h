// Whether a document loads in the platform's DOM, and why not.
#pragma once

#include <msxml6.h>
#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace ptpc {

struct LoadFailure {
  long line;
  long column;
  std::string reason;
};

// The tool cannot tell what became of a document: trouble (exit status 2),
// never an answer.
class Trouble : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Nothing when the document in `stream` loads as the library loads it. The
// stream is read from where it stands; the library rewinds it before its own
// load, so the same stream can be handed to it afterwards.
std::optional<LoadFailure> CheckLoads(IStream* stream);

// The verdict of the load already made into `document`. Out of memory
// leaves as _com_error(E_OUTOFMEMORY); a document never loaded as Trouble.
std::optional<LoadFailure> VerdictOfLoad(IXMLDOMDocument2* document);

// "FILE:LINE:COLUMN: REASON".
std::string FailureLine(const std::string& file, const LoadFailure& failure);

}  // namespace ptpc
