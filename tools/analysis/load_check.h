// Whether a document loads in the platform's DOM, and why not.
#pragma once

#include <msxml6.h>
#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "document_kind.h"

namespace ptpc {

struct LoadFailure {
  long line;
  long column;
  std::string reason;
};

// What became of a document's load: why it failed, or the facts of the
// root of the document that loaded.
struct Verdict {
  std::optional<LoadFailure> failure;
  RootFacts root;
  bool Loaded() const { return !failure; }
};

// The tool cannot tell what became of a document: trouble (exit status 2),
// never an answer.
class Trouble : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The verdict on the document in `stream`, loaded as the library loads it.
// The stream is read from where it stands; the library rewinds it before
// its own load, so the same stream can be handed to it afterwards.
Verdict CheckLoads(IStream* stream);

// The verdict of the load already made into `document`. Out of memory
// leaves as _com_error(E_OUTOFMEMORY); a document never loaded as Trouble.
Verdict VerdictOfLoad(IXMLDOMDocument2* document);

// "FILE:LINE:COLUMN: REASON".
std::string FailureLine(const std::string& file, const LoadFailure& failure);

}  // namespace ptpc
