// A CDATA section's line ends, read as XML reads them in all text: each
// CR LF and each lone CR is one LF. The markup scan counts a section's
// length by this and the builder makes its text by it, so that the two
// agree on where a section ends; a change to the rule is made here alone.
#pragma once

#include <cstddef>

#include <qo_bytes.h>

namespace qo::dom {

// Hands the next piece of a section on to `emit(const char*, std::size_t)`,
// run by run, its line ends folded. `afterCr` carries a CR that ended the
// piece before, whose LF may begin this one.
template <class Emit>
void FoldCdataLineEnds(const char* text, std::size_t size, bool& afterCr, Emit&& emit) {
  const char* end = text + size;
  if (afterCr && text != end && *text == '\n') ++text;
  afterCr = false;
  while (text != end) {
    const auto* from = reinterpret_cast<const unsigned char*>(text);
    const auto* cr = reinterpret_cast<const char*>(bytes::Find(from, from + (end - text), '\r'));
    emit(text, static_cast<std::size_t>(cr - text));
    if (cr == end) break;
    emit("\n", 1);
    text = cr + 1;
    if (text == end) {
      afterCr = true;
    } else if (*text == '\n') {
      ++text;
    }
  }
}

}  // namespace qo::dom
