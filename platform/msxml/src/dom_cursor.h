// Where a character stands, as the parser counts it and every error of a
// load reports it: lines by '\n', columns by characters (the bytes that
// begin one in UTF-8), both from 1, a byte order mark not counted. The
// UTF-8 check, the markup scan, the declaration reader and the builder all
// count positions here alone, so that a change to how a fault is placed
// touches this file and the one reader that places the fault.
#pragma once

#include <cstddef>

#include <qo_bytes.h>

namespace qo::dom {

struct Position {
  long line = 1;
  long column = 1;

  // Past one ASCII character.
  void Step(unsigned char c) {
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }

  // Past the bytes from `from` to `to`, whose line ends and continuation
  // bytes are counted already; the column is taken from the last line end.
  void Pass(const unsigned char* from, const unsigned char* to, bytes::Tally tally) {
    if (tally.lines == 0) {
      column += static_cast<long>(static_cast<std::size_t>(to - from) - tally.continuations);
      return;
    }
    line += static_cast<long>(tally.lines);
    const unsigned char* last = bytes::FindLast(from, to, '\n');
    column = 1 + static_cast<long>(static_cast<std::size_t>(to - last - 1) - bytes::Continuations(last + 1, to));
  }

  void Pass(const unsigned char* from, const unsigned char* to) { Pass(from, to, bytes::Measure(from, to)); }
  void Pass(const char* from, const char* to) {
    Pass(reinterpret_cast<const unsigned char*>(from), reinterpret_cast<const unsigned char*>(to));
  }
};

// The position of `at`, from `from` to `to`, which stand at `start` and
// `end`: its line counted back from `to`, its column from the line end
// before it, so that only the bytes near `at` are read.
inline Position Between(Position start, const unsigned char* from, const unsigned char* at, Position end,
                        const unsigned char* to) {
  const unsigned char* last = bytes::FindLast(from, at, '\n');
  const unsigned char* lineStart = last == nullptr ? from : last + 1;
  long before = last == nullptr ? start.column : 1;
  auto characters = static_cast<std::size_t>(at - lineStart) - bytes::Continuations(lineStart, at);
  return {end.line - static_cast<long>(bytes::Count(at, to, '\n')), before + static_cast<long>(characters)};
}

// The line of the last '<' before `to`, which stands on `line`: `line`
// when there is none from `from` on.
inline long LineOfLastOpen(const char* from, const char* to, long line) {
  std::ptrdiff_t lines = bytes::CountAfterLast(reinterpret_cast<const unsigned char*>(from),
                                               reinterpret_cast<const unsigned char*>(to), '<', '\n');
  return lines < 0 ? line : line - static_cast<long>(lines);
}

}  // namespace qo::dom
