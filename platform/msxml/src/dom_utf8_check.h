// Checks a stream as UTF-8 before the markup scan and libxml2 read it, and
// places the first bad byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dom_cursor.h"

namespace qo::dom {

// Checks a stream as UTF-8 piece by piece, and finds the first byte that
// does not belong to a well-formed sequence (overlong forms, surrogates and
// values above U+10FFFF included), with its line and column as the parser
// counts them: lines by '\n', columns by characters, the byte order mark
// not counted.
class Utf8Check {
 public:
  explicit Utf8Check(std::size_t bomBytes) : bom_(bomBytes) {}

  // Checks the next `size` bytes of the stream. Answers how many of them
  // come before the first bad sequence: `size` while all is well.
  std::size_t Check(const unsigned char* data, std::size_t size);
  // At the end of the stream: false when it ends inside a sequence.
  bool End();

  bool Failed() const { return failed_; }
  std::string Reason() const;
  long Line() const { return at_.line; }
  long Column() const { return startColumn_; }
  // Where the next byte stands, as the markup scan counts it: a sequence
  // that is under way counts as its character.
  Position Next() const { return {at_.line, at_.column + (need_ != 0 ? 1 : 0)}; }
  std::uint64_t Offset() const { return start_; }

 private:
  bool Begin(unsigned char lead);
  void Fail() { failed_ = true; }

  std::size_t bom_;
  std::uint64_t offset_ = 0;  // of the next byte
  Position at_;  // of the next character
  int need_ = 0;     // continuation bytes still expected
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
  // The sequence in progress, or the bad one.
  std::uint64_t start_ = 0;
  unsigned char lead_ = 0;
  long startColumn_ = 1;
  bool failed_ = false;
};

}  // namespace qo::dom
