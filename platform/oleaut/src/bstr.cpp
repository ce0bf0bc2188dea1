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

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (QoFailPoint(QoFailOp::BstrAlloc).hr != S_OK) return nullptr;
  if (length > kMaxLength) return nullptr;
  std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
  Header* block = NewBlock(bytes);
  if (block == nullptr) return nullptr;
  block->bytes = static_cast<Prefix>(bytes);
  block->counted = QoLiveCounting() ? 1 : 0;
  auto* result = reinterpret_cast<BSTR>(block + 1);
  if (text != nullptr) {
    std::memcpy(result, text, bytes);
  } else {
    std::memset(result, 0, bytes);
  }
  result[length] = 0;
  if (block->counted != 0) QoCountBstr(1);
  return result;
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
  if (block->counted != 0) QoCountBstr(-1);
  if (!qo::StringBlocks::Keep(block, BlockBytes(block->bytes))) qo::StringPool::Release(block);
}

UINT SysStringLen(BSTR text) { return text == nullptr ? 0 : HeaderOf(text)->bytes / sizeof(OLECHAR); }

UINT SysStringByteLen(BSTR text) { return text == nullptr ? 0 : HeaderOf(text)->bytes; }
