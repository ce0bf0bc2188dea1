// BSTR: a length-prefixed, null-terminated UTF-16 string.
#include <oleauto.h>
#include <qo_failpoint.h>
#include <qo_memory.h>
#include <qo_oleaut_inline.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using Prefix = std::uint32_t;
constexpr UINT kMaxLength = (std::numeric_limits<Prefix>::max() - sizeof(Prefix) - 2) / 2;

// What precedes the text: whether the string was counted as live, and the
// length prefix that a BSTR has right before its text. Eight bytes keep the
// text as aligned as the block.
struct Header {
  std::uint32_t counted;
  Prefix bytes;
};
static_assert(offsetof(Header, bytes) + sizeof(Prefix) == sizeof(Header),
              "the byte count stands right before the text, where qo::BstrLength reads it");

Header* HeaderOf(BSTR text) { return reinterpret_cast<Header*>(text) - 1; }

std::size_t BlockBytes(std::size_t textBytes) { return sizeof(Header) + textBytes + sizeof(OLECHAR); }

Header* NewBlock(std::size_t textBytes) {
  std::size_t bytes = BlockBytes(textBytes);
  if (void* kept = qo::StringBlocks::Take(bytes)) return static_cast<Header*>(kept);
  void* block = std::malloc(qo::StringBlocks::BlockSize(bytes));
  if (block == nullptr) qo::NoteFailedAllocation();
  return static_cast<Header*>(block);
}

void Free(Header* block) { qo::StringBlocks::Give(block, BlockBytes(block->bytes)); }

// The text after its header, filled.
BSTR Fill(Header* block, const OLECHAR* text, UINT length) {
  std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
  block->bytes = static_cast<Prefix>(bytes);
  auto* result = reinterpret_cast<BSTR>(block + 1);
  result[length] = 0;
  if (text == nullptr) return static_cast<BSTR>(std::memset(result, 0, bytes));
  return static_cast<BSTR>(std::memcpy(result, text, bytes));
}

// Live counting is on only while a test counts. Out of line: inline, the
// call in it makes every allocation dearer, by 2.6% of the own instructions
// of a call on a 1 MB document (scripts/measure-instructions).
__attribute__((noinline, cold)) BSTR FillCounted(Header* block, const OLECHAR* text, UINT length) {
  block->counted = 1;
  QoCountBstr(1);
  return Fill(block, text, length);
}

BSTR FillNew(Header* block, const OLECHAR* text, UINT length) {
  if (QoLiveCounting()) return FillCounted(block, text, length);
  block->counted = 0;
  return Fill(block, text, length);
}

// Every allocation, in the order of its checks.
__attribute__((noinline)) BSTR Allocate(const OLECHAR* text, UINT length) {
  if (QoFailPoint(QoFailOp::BstrAlloc).hr != S_OK) return nullptr;
  if (length > kMaxLength) return nullptr;
  Header* block = NewBlock(std::size_t{length} * sizeof(OLECHAR));
  if (block == nullptr) return nullptr;
  return FillNew(block, text, length);
}

__attribute__((noinline, cold)) void FreeCounted(Header* block) {
  QoCountBstr(-1);
  Free(block);
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // A kept block is taken here while no failpoint is armed (QoFailPoint
  // then answers S_OK): taking every string through Allocate instead costs
  // 2.1% more own instructions a call on a 1 MB document
  // (scripts/measure-instructions).
  if (qoFailArmedThreads.load(std::memory_order_relaxed) == 0 && length <= kMaxLength) {
    if (void* kept = qo::StringBlocks::Take(BlockBytes(std::size_t{length} * sizeof(OLECHAR)))) {
      return FillNew(static_cast<Header*>(kept), text, length);
    }
  }
  return Allocate(text, length);
}

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  if (length > kMaxLength) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(length));
}

void SysFreeString(BSTR text) {
  if (text == nullptr) return;
  Header* block = HeaderOf(text);
  if (__builtin_expect(block->counted != 0, 0)) return FreeCounted(block);
  Free(block);
}

UINT SysStringLen(BSTR text) { return text == nullptr ? 0 : qo::BstrLength(text); }

UINT SysStringByteLen(BSTR text) { return text == nullptr ? 0 : HeaderOf(text)->bytes; }
