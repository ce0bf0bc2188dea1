/*
 * Decides whether a stream arriving in pieces is UTF-8, keeping an unfinished sequence in the
 * members between calls of Check. TextRun passes whole sequences quickly; the byte loop handles
 * the byte order mark, sequences cut by a piece's end and bad ones. End must follow the last
 * piece, since only it refuses a sequence left open.
 */
#include "dom_utf8_check.h"

#include <cstdio>

#include <qo_bytes.h>
#include <qo_utf.h>

namespace qo::dom {
namespace {

// The length of the well-formed sequence that begins at `p` and ends before
// `end`, or 0.
std::size_t WellFormed(const unsigned char* p, const unsigned char* end) {
  Utf8Lead lead = Utf8LeadOf(*p);
  // The lead narrows the second byte alone: E0 needs A0 to BF there, which rules out overlong
  // forms. A sequence cut off by `end` also gives 0, so that Check takes it bytewise across
  // pieces.
  if (lead.tail == 0 || end - p <= lead.tail || p[1] < lead.low || p[1] > lead.high) return 0;
  for (int i = 2; i <= lead.tail; ++i) {
    if (!bytes::IsContinuation(p[i])) return 0;
  }
  return static_cast<std::size_t>(lead.tail) + 1;
}

// The text at the start of `data` that is ASCII or well-formed sequences,
// most of a document, counted into `at`; answers how many bytes.
std::size_t TextRun(const unsigned char* data, std::size_t size, Position& at) {
  const unsigned char* p = data;
  const unsigned char* end = data + size;
  bytes::Tally tally;
  while (p < end) {
    p = bytes::AsciiRun(p, end, tally.lines);
    if (p == end) break;
    std::size_t length = WellFormed(p, end);
    if (length == 0) break;
    p += length;
    // Columns count characters, so a three-byte sequence reports its two extra bytes.
    tally.continuations += length - 1;
  }
  at.Pass(data, p, tally);
  return static_cast<std::size_t>(p - data);
}

}  // namespace

bool Utf8Check::Begin(unsigned char lead) {
  start_ = offset_;
  lead_ = lead;
  startColumn_ = at_.column;
  Utf8Lead rule = Utf8LeadOf(lead);
  need_ = rule.tail;
  low_ = rule.low;
  high_ = rule.high;
  return rule.tail != 0;
}

std::size_t Utf8Check::Check(const unsigned char* data, std::size_t size) {
  if (failed_) return 0;
  std::uint64_t first = offset_;
  for (std::size_t i = 0; i < size; ++i, ++offset_) {
    if (need_ == 0 && offset_ >= bom_) {
      std::size_t text = TextRun(data + i, size - i, at_);
      i += text;
      offset_ += text;
      if (i == size) break;
    }
    unsigned char byte = data[i];
    if (need_ == 0 && byte < 0x80) {
      at_.Step(byte);
      continue;
    }
    bool good = need_ == 0 ? Begin(byte) : byte >= low_ && byte <= high_;
    if (!good) {
      Fail();
      // A sequence begun in an earlier piece has start_ below `first`, so the answer is 0.
      return start_ > first ? static_cast<std::size_t>(start_ - first) : 0;
    }
    // start_ equals offset_ just after Begin took the lead, which must not count as a
    // continuation.
    if (need_ != 0 && start_ != offset_) {
      low_ = 0x80;
      high_ = 0xBF;
      if (--need_ == 0 && offset_ >= bom_) ++at_.column;
    }
  }
  return size;
}

bool Utf8Check::End() {
  if (need_ != 0 && !failed_) Fail();
  return !failed_;
}

std::string Utf8Check::Reason() const {
  char text[96];
  std::snprintf(text, sizeof text, "the document is not valid UTF-8: bad byte 0x%02X at offset %llu",
                static_cast<unsigned>(lead_), static_cast<unsigned long long>(start_));
  return text;
}

}  // namespace qo::dom
