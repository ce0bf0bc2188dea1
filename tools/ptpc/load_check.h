// Whether a document loads in the platform's DOM, and why not.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace ptpc {

struct LoadFailure {
  long line;
  long column;
  std::string reason;
};

// Nothing when the document loads as the library loads it.
std::optional<LoadFailure> CheckLoads(const std::vector<BYTE>& bytes);

// "FILE:LINE:COLUMN: REASON".
std::string FailureLine(const std::string& file, const LoadFailure& failure);

}  // namespace ptpc
