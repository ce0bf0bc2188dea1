// BSTR: a length-prefixed, null-terminated UTF-16 string.
#include <oleauto.h>
#include <qo_failpoint.h>
#include <qo_memory.h>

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

Header* HeaderOf(BSTR text) { return reinterpret_cast<Header*>(text) - 1; }

std::size_t BlockBytes(std::size_t textBytes) { return sizeof(Header) + textBytes + sizeof(OLECHAR); }

Header* NewBlock(std::size_t textBytes) {
  std::size_t bytes = BlockBytes(textBytes);
  if (void* kept = qo::StringBlocks::Take(bytes)) return static_cast<Header*>(kept);
  return static_cast<Header*>(std::malloc(qo::StringBlocks::BlockSize(bytes)));
}

void Free(Header* block) {
  if (!qo::StringBlocks::Keep(block, BlockBytes(block->bytes))) qo::StringPool::Release(block);
}

// Live counting is on only while a test counts; out of line, so that the
// common paths save no registers for the call.
__attribute__((noinline, cold)) void Count(Header* block) {
  block->counted = 1;
  QoCountBstr(1);
}

__attribute__((noinline, cold)) void FreeCounted(Header* block) {
  QoCountBstr(-1);
  Free(block);
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (QoFailPoint(QoFailOp::BstrAlloc).hr != S_OK) return nullptr;
  if (length > kMaxLength) return nullptr;
  std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
  Header* block = NewBlock(bytes);
  if (block == nullptr) return nullptr;
  block->bytes = static_cast<Prefix>(bytes);
  block->counted = 0;
  if (__builtin_expect(QoLiveCounting(), 0)) Count(block);
  auto* result = reinterpret_cast<BSTR>(block + 1);
  result[length] = 0;
  // The copy goes last, so that the common path ends in a jump to it.
  if (text == nullptr) return static_cast<BSTR>(std::memset(result, 0, bytes));
  return static_cast<BSTR>(std::memcpy(result, text, bytes));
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

UINT SysStringLen(BSTR text) { return text == nullptr ? 0 : HeaderOf(text)->bytes / sizeof(OLECHAR); }

UINT SysStringByteLen(BSTR text) { return text == nullptr ? 0 : HeaderOf(text)->bytes; }
