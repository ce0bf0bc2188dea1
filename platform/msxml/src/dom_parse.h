// Loading: libxml2's push parser feeds the tree builder.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include <objidl.h>

#include "dom_tree.h"

namespace qo::dom {

// What IXMLDOMParseError reports about the last load.
struct ParseError {
  LONG code = 0;
  std::u16string reason;
  LONG line = 0;
  LONG linepos = 0;
  LONG filepos = 0;
};

// A position or offset in the 32 bits that the parse error keeps: one past
// them reads as the largest, never as a smaller one.
inline LONG Saturated(std::uint64_t value) {
  constexpr LONG kMost = std::numeric_limits<LONG>::max();
  return value > static_cast<std::uint64_t>(kMost) ? kMost : static_cast<LONG>(value);
}
inline LONG Saturated(long value) { return value < 0 ? 0 : Saturated(static_cast<std::uint64_t>(value)); }

struct ParseOptions {
  bool preserveWhiteSpace = false;
};

// The result of one load: the tree when the document was well-formed,
// otherwise null with the first fatal error described.
struct ParseOutcome {
  Ref<Tree> tree;
  ParseError error;
  bool outOfMemory = false;
};

// Reads the stream from its current position to its end.
ParseOutcome ParseStream(ISequentialStream* stream, const ParseOptions& options);
// Parses UTF-16 text, whatever encoding its declaration names.
ParseOutcome ParseText(std::u16string_view text, const ParseOptions& options);

}  // namespace qo::dom
