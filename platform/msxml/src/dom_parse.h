// Loading: libxml2's push parser feeds the tree builder.
#pragma once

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
