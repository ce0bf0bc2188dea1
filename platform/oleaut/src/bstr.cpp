// BSTR: a length-prefixed, null-terminated UTF-16 string.
#include <oleauto.h>
#include <qo_com_object.h>
#include <qo_failpoint.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using Prefix = std::uint32_t;
constexpr UINT kMaxLength = (std::numeric_limits<Prefix>::max() - sizeof(Prefix) - 2) / 2;

Prefix* PrefixOf(BSTR text) { return reinterpret_cast<Prefix*>(text) - 1; }

struct BstrPool {
  static void Release(void* block) { std::free(block); }
};
// Names and short values; longer strings come and go through malloc.
using BstrBlocks = qo::BlockCache<BstrPool, 32, 8, 32>;

std::size_t BlockBytes(std::size_t textBytes) {
  return sizeof(Prefix) + textBytes + sizeof(OLECHAR);
}

Prefix* NewBlock(std::size_t textBytes) {
  std::size_t bytes = BlockBytes(textBytes);
  if (void* kept = BstrBlocks::Take(bytes)) return static_cast<Prefix*>(kept);
  return static_cast<Prefix*>(std::malloc(BstrBlocks::BlockSize(bytes)));
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (QoFailPoint(QoFailOp::BstrAlloc).hr != S_OK) return nullptr;
  if (length > kMaxLength) return nullptr;
  std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
  Prefix* block = NewBlock(bytes);
  if (block == nullptr) return nullptr;
  *block = static_cast<Prefix>(bytes);
  auto* result = reinterpret_cast<BSTR>(block + 1);
  if (text != nullptr) {
    std::memcpy(result, text, bytes);
  } else {
    std::memset(result, 0, bytes);
  }
  result[length] = 0;
  QoCountBstr(1);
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
  QoCountBstr(-1);
  Prefix* block = PrefixOf(text);
  if (!BstrBlocks::Keep(block, BlockBytes(*block))) BstrPool::Release(block);
}

UINT SysStringLen(BSTR text) { return text == nullptr ? 0 : *PrefixOf(text) / sizeof(OLECHAR); }

UINT SysStringByteLen(BSTR text) { return text == nullptr ? 0 : *PrefixOf(text); }
