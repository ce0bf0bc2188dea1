// The byte loops that the stand-in's text readers spend their time in, each
// written twice: a portable version, which says what the loop answers, and
// beside it one over SSE2's sixteen bytes at once. The readers call the
// names of qo::bytes, which are the SSE2 versions where the compiler has
// SSE2 and QOPTPC_PORTABLE_KERNELS is not defined, else the portable ones;
// that option builds the portable ones into the whole suite, and the
// kernel test runs both on random buffers and compares them.
//
// The functions have internal linkage, as the loops they replace had: each
// source gets its own copy, called directly and free to be inlined.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QO_BYTES_HAVE_SSE2 1
#endif

namespace qo {

// XML's white space, in a byte of UTF-8 or a unit of UTF-16 alike.
inline constexpr bool IsXmlBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

namespace bytes {

using Byte = unsigned char;

// Line ends ('\n') and UTF-8 continuation bytes (10xxxxxx) of a stretch.
struct Tally {
  std::size_t lines = 0;
  std::size_t continuations = 0;
};

inline constexpr bool IsContinuation(Byte c) { return (c & 0xC0) == 0x80; }

namespace {

namespace portable {

// The first `stop` from `p` on, or `end`. Most texts and values are short,
// and a call of memchr costs more than they.
inline const Byte* Find(const Byte* p, const Byte* end, Byte stop) {
  constexpr std::ptrdiff_t kShort = 32;
  const Byte* scanned = end - p > kShort ? p + kShort : end;
  for (; p < scanned; ++p) {
    if (*p == stop) return p;
  }
  if (scanned == end) return end;
  const void* found = std::memchr(scanned, stop, static_cast<std::size_t>(end - scanned));
  return found == nullptr ? end : static_cast<const Byte*>(found);
}

// The last `stop` before `to`, from `from` on, or null.
inline const Byte* FindLast(const Byte* from, const Byte* to, Byte stop) {
  while (to != from) {
    if (*--to == stop) return to;
  }
  return nullptr;
}

inline std::size_t Count(const Byte* from, const Byte* to, Byte wanted) {
  std::size_t count = 0;
  for (; from < to; ++from) count += *from == wanted;
  return count;
}

// The bytes `wanted` between the last `stop` before `to` and `to`; -1
// when there is no `stop` from `from` on.
inline std::ptrdiff_t CountAfterLast(const Byte* from, const Byte* to, Byte stop, Byte wanted) {
  const Byte* last = FindLast(from, to, stop);
  return last == nullptr ? -1 : static_cast<std::ptrdiff_t>(Count(last + 1, to, wanted));
}

inline std::size_t Continuations(const Byte* from, const Byte* to) {
  std::size_t count = 0;
  for (; from < to; ++from) count += IsContinuation(*from);
  return count;
}

inline Tally Measure(const Byte* from, const Byte* to) {
  Tally tally;
  for (; from < to; ++from) {
    tally.lines += *from == '\n';
    tally.continuations += IsContinuation(*from);
  }
  return tally;
}

// Past the ASCII bytes from `p` on: the first byte above 0x7F, or `end`.
// Their line ends are added to `lines`: whole words of eight ASCII bytes at
// a time, the high bit of each line end's byte summed by a multiplication.
inline const Byte* AsciiRun(const Byte* p, const Byte* end, std::size_t& lines) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if ((word & kHigh) != 0) break;
    std::uint64_t lf = word ^ 0x0A0A0A0A0A0A0A0Aull;  // a line end becomes 0
    std::uint64_t ends = ~(((lf & kLow) + kLow) | lf | kLow);
    lines += static_cast<std::size_t>(((ends >> 7) * 0x0101010101010101ull) >> 56);
  }
  for (; p < end && *p < 0x80; ++p) lines += *p == '\n';
  return p;
}

// True when every byte is XML's white space.
inline bool AllBlank(const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (!IsXmlBlank(static_cast<Byte>(text[i]))) return false;
  }
  return true;
}

// Widens the leading run of ASCII bytes into `out`, which has room for
// `size` units; answers the run's length. Only the run's units are
// written.
inline std::size_t WidenAscii(const Byte* in, std::size_t size, char16_t* out) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, in + i, sizeof chunk);
    if ((chunk & kHigh) != 0) break;
    for (std::size_t k = 0; k < 8; ++k) out[i + k] = in[i + k];
  }
  for (; i < size && in[i] < 0x80; ++i) out[i] = in[i];
  return i;
}

// The first byte from `p` on whose class in `classes` meets `stops`, or
// `end`. Every such byte must be at most '/' or one of `kOthers`, which is
// what the SSE2 version looks for first.
template <Byte... kOthers>
inline const Byte* UntilClass(const Byte* p, const Byte* end, const Byte* classes, Byte stops) {
  while (p < end && (classes[*p] & stops) == 0) ++p;
  return p;
}

}  // namespace portable

#if QO_BYTES_HAVE_SSE2
namespace sse2 {

// The bits of a mask of sixteen: std::popcount is a call into libgcc
// where the target lacks a POPCNT instruction, as x86-64's baseline does.
// Most masks the loops count are empty (a block without a line end or a
// continuation byte), and one test answers those.
inline int Popcount16(unsigned bits) {
  if (bits == 0) return 0;
  bits -= bits >> 1 & 0x5555u;
  bits = (bits & 0x3333u) + (bits >> 2 & 0x3333u);
  bits = (bits + (bits >> 4)) & 0x0F0Fu;
  return static_cast<int>((bits + (bits >> 8)) & 0x1Fu);
}

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

inline unsigned Matches(__m128i bytes, Byte wanted) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(wanted)))));
}

// Sixteen bytes are compared at once for the first 64; beyond them memchr.
inline const Byte* Find(const Byte* p, const Byte* end, Byte stop) {
  for (int i = 0; i < 4 && end - p >= 16; ++i, p += 16) {
    if (unsigned hits = Matches(Load(p), stop); hits != 0) return p + std::countr_zero(hits);
  }
  if (end - p >= 16) {
    const void* found = std::memchr(p, stop, static_cast<std::size_t>(end - p));
    return found == nullptr ? end : static_cast<const Byte*>(found);
  }
  while (p < end && *p != stop) ++p;
  return p;
}

inline const Byte* FindLast(const Byte* from, const Byte* to, Byte stop) {
  for (; to - from >= 16; to -= 16) {
    if (unsigned hits = Matches(Load(to - 16), stop); hits != 0) return to - 16 + (31 - std::countl_zero(hits));
  }
  return portable::FindLast(from, to, stop);
}

inline std::size_t Count(const Byte* from, const Byte* to, Byte wanted) {
  std::size_t count = 0;
  for (; to - from >= 16; from += 16) count += static_cast<std::size_t>(Popcount16(Matches(Load(from), wanted)));
  return count + portable::Count(from, to, wanted);
}

// One pass back from `to`, sixteen bytes at a time.
inline std::ptrdiff_t CountAfterLast(const Byte* from, const Byte* to, Byte stop, Byte wanted) {
  std::ptrdiff_t count = 0;
  for (; to - from >= 16; to -= 16) {
    __m128i block = Load(to - 16);
    unsigned stops = Matches(block, stop);
    unsigned hits = Matches(block, wanted);
    if (stops != 0) return count + Popcount16(hits >> (31 - std::countl_zero(stops)) >> 1);
    count += Popcount16(hits);
  }
  std::ptrdiff_t rest = portable::CountAfterLast(from, to, stop, wanted);
  return rest < 0 ? -1 : count + rest;
}

// The bytes 10xxxxxx, below -64 as signed bytes.
inline unsigned ContinuationMarks(__m128i bytes) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64))));
}

inline std::size_t Continuations(const Byte* from, const Byte* to) {
  std::size_t count = 0;
  for (; to - from >= 16; from += 16) count += static_cast<std::size_t>(Popcount16(ContinuationMarks(Load(from))));
  return count + portable::Continuations(from, to);
}

// The sum of the byte lanes of `counts`, each a count kept as its negative.
inline std::size_t LaneSum(__m128i counts) {
  __m128i sums = _mm_sad_epu8(_mm_sub_epi8(_mm_setzero_si128(), counts), _mm_setzero_si128());
  return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) + static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
}

// Two blocks a round, in byte lanes (as -1 each) that are summed before
// any of them can pass 255.
inline Tally Measure(const Byte* from, const Byte* to) {
  Tally tally;
  const __m128i top = _mm_set1_epi8(-64);
  const __m128i lineEnd = _mm_set1_epi8('\n');
  while (to - from >= 32) {
    std::ptrdiff_t rounds = std::min<std::ptrdiff_t>((to - from) / 32, 127);
    __m128i conts = _mm_setzero_si128();
    __m128i lines = _mm_setzero_si128();
    for (; rounds > 0; --rounds, from += 32) {
      __m128i first = Load(from);
      __m128i second = Load(from + 16);
      conts = _mm_add_epi8(conts, _mm_cmplt_epi8(first, top));
      lines = _mm_add_epi8(lines, _mm_cmpeq_epi8(first, lineEnd));
      conts = _mm_add_epi8(conts, _mm_cmplt_epi8(second, top));
      lines = _mm_add_epi8(lines, _mm_cmpeq_epi8(second, lineEnd));
    }
    tally.continuations += LaneSum(conts);
    tally.lines += LaneSum(lines);
  }
  Tally rest = portable::Measure(from, to);
  return {tally.lines + rest.lines, tally.continuations + rest.continuations};
}

// Four blocks of sixteen a round are told ASCII at once, and their line
// ends summed in byte lanes before any lane can pass 255; then blocks of
// sixteen up to the first byte above 0x7F, and the last few bytes one by
// one.
inline const Byte* AsciiRun(const Byte* p, const Byte* end, std::size_t& lines) {
  const __m128i lineEnd = _mm_set1_epi8('\n');
  bool high = false;
  while (!high && end - p >= 64) {
    std::ptrdiff_t rounds = std::min<std::ptrdiff_t>((end - p) / 64, 63);
    __m128i counts = _mm_setzero_si128();
    for (; rounds > 0; --rounds, p += 64) {
      __m128i a = Load(p);
      __m128i b = Load(p + 16);
      __m128i c = Load(p + 32);
      __m128i d = Load(p + 48);
      high = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0;
      if (high) break;
      counts = _mm_add_epi8(counts, _mm_add_epi8(_mm_cmpeq_epi8(a, lineEnd), _mm_cmpeq_epi8(b, lineEnd)));
      counts = _mm_add_epi8(counts, _mm_add_epi8(_mm_cmpeq_epi8(c, lineEnd), _mm_cmpeq_epi8(d, lineEnd)));
    }
    lines += LaneSum(counts);
  }
  for (; end - p >= 16; p += 16) {
    __m128i block = Load(p);
    auto highs = static_cast<unsigned>(_mm_movemask_epi8(block));
    unsigned ends = Matches(block, '\n');
    if (highs != 0) {
      ends &= (highs & (0u - highs)) - 1;
      lines += static_cast<std::size_t>(Popcount16(ends));
      return p + std::countr_zero(highs);
    }
    lines += static_cast<std::size_t>(Popcount16(ends));
  }
  for (; p < end && *p < 0x80; ++p) lines += *p == '\n';
  return p;
}

inline bool AllBlank(__m128i chunk) {
  __m128i blank = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))),
      _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r'))));
  return _mm_movemask_epi8(blank) == 0xFFFF;
}

template <class Word>
Word LoadWord(const char* text) {
  Word word;
  std::memcpy(&word, text, sizeof word);
  return word;
}

// In blocks of sixteen bytes, the last block ending at the end and
// overlapping the one before; a short text fills its block with two
// overlapping words.
inline bool AllBlank(const char* text, std::size_t size) {
  if (size >= 16) {
    for (std::size_t i = 0; i + 16 < size; i += 16) {
      if (!AllBlank(Load(text + i))) return false;
    }
    return AllBlank(Load(text + size - 16));
  }
  if (size >= 8) {
    return AllBlank(_mm_set_epi64x(LoadWord<long long>(text), LoadWord<long long>(text + size - 8)));
  }
  if (size >= 4) {
    int first = LoadWord<int>(text);
    int last = LoadWord<int>(text + size - 4);
    return AllBlank(_mm_set_epi32(first, last, first, last));
  }
  return portable::AllBlank(text, size);
}

// Widens the 16, 8 or 4 bytes at `in` to as many units at `out`; returns
// the mask of the bytes that are not ASCII.
inline unsigned Widen16(const Byte* in, char16_t* out) {
  __m128i chunk = Load(in);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(chunk, _mm_setzero_si128()));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(chunk, _mm_setzero_si128()));
  return static_cast<unsigned>(_mm_movemask_epi8(chunk));
}

inline unsigned Widen8(const Byte* in, char16_t* out) {
  __m128i chunk = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(chunk, _mm_setzero_si128()));
  return static_cast<unsigned>(_mm_movemask_epi8(chunk)) & 0xFF;
}

inline unsigned Widen4(const Byte* in, char16_t* out) {
  std::int32_t bytes;
  std::memcpy(&bytes, in, sizeof bytes);
  __m128i chunk = _mm_cvtsi32_si128(bytes);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(chunk, _mm_setzero_si128()));
  return static_cast<unsigned>(_mm_movemask_epi8(chunk)) & 0xF;
}

// The run ends at the first byte of `high`, counted from `at`.
inline std::size_t RunEnd(std::size_t at, unsigned high, std::size_t size) {
  return high == 0 ? size : at + static_cast<std::size_t>(std::countr_zero(high));
}

// Blocks are widened whole, a block with a byte that is not ASCII too, as
// `out` has room for `size` units and the caller writes those past the run
// again. The last block ends at the end and overlaps ASCII that was widened
// already, so that no byte is left to a loop of single bytes.
inline std::size_t WidenAscii(const Byte* in, std::size_t size, char16_t* out) {
  if (size >= 16) {
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
      if (unsigned high = Widen16(in + i, out + i); high != 0) return RunEnd(i, high, size);
    }
    if (i == size) return size;
    return RunEnd(size - 16, Widen16(in + size - 16, out + size - 16), size);
  }
  if (size >= 8) {
    if (unsigned high = Widen8(in, out); high != 0) return RunEnd(0, high, size);
    return RunEnd(size - 8, Widen8(in + size - 8, out + size - 8), size);
  }
  if (size >= 4) {
    if (unsigned high = Widen4(in, out); high != 0) return RunEnd(0, high, size);
    return RunEnd(size - 4, Widen4(in + size - 4, out + size - 4), size);
  }
  return portable::WidenAscii(in, size, out);
}

// The bytes up to '/' and those in `kOthers`: all that may end a name, and
// a few that are rare in names (control characters, '-', '.', '!' to ','),
// which the class of each then tells apart.
template <Byte... kOthers>
unsigned Candidates(__m128i bytes) {
  __m128i hits = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8('/')), bytes);
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(kOthers))))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// The bytes after a piece's last whole block, fewer than sixteen, where a
// name rarely ends. Out of line: inline, their loop makes the markup
// scan's reader of element names too large to be inlined into the scan's
// loop, which costs 0.3% of the own instructions of a call on a 1 MB
// document (scripts/measure-instructions).
[[gnu::noinline]] inline const Byte* UntilClassTail(const Byte* p, const Byte* end, const Byte* classes,
                                                    Byte stops) {
  return portable::UntilClass<>(p, end, classes, stops);
}

// Inlined where each name is read.
template <Byte... kOthers>
[[gnu::always_inline]] inline const Byte* UntilClass(const Byte* p, const Byte* end, const Byte* classes,
                                                     Byte stops) {
  for (; end - p >= 16; p += 16) {
    for (unsigned hits = Candidates<kOthers...>(Load(p)); hits != 0; hits &= hits - 1) {
      const Byte* at = p + std::countr_zero(hits);
      if ((classes[*at] & stops) != 0) return at;
    }
  }
  return UntilClassTail(p, end, classes, stops);
}

}  // namespace sse2
#endif

#if QO_BYTES_HAVE_SSE2 && !defined(QOPTPC_PORTABLE_KERNELS)
namespace chosen = sse2;
#else
namespace chosen = portable;
#endif

}  // namespace

using chosen::AllBlank;
using chosen::AsciiRun;
using chosen::Continuations;
using chosen::Count;
using chosen::CountAfterLast;
using chosen::Find;
using chosen::FindLast;
using chosen::Measure;
using chosen::UntilClass;
using chosen::WidenAscii;

}  // namespace bytes
}  // namespace qo
