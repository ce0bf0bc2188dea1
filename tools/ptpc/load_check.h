// Whether a document loads in the platform's DOM, and why not.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace ptpc {

struct LoadFailure {
  long line;
  long column;
  std::string reason;
};

// Nothing when the document in `stream` loads as the library loads it. The
// stream is read from where it stands; the library rewinds it before its own
// load, so the same stream can be handed to it afterwards.
std::optional<LoadFailure> CheckLoads(IStream* stream);

// "FILE:LINE:COLUMN: REASON".
std::string FailureLine(const std::string& file, const LoadFailure& failure);

}  // namespace ptpc
