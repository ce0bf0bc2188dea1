// Helpers shared by the stand-in's streams, and the task allocator whose
// memory STATSTG names live in.
#include "stream_common.h"

#include <qo_memory.h>

#include <cstdlib>
#include <cstring>

// Provides checked position arithmetic, copying between streams and the filling of STATSTG, along
// with a task allocator built on malloc. A name placed in a STATSTG comes from CoTaskMemAlloc and
// passes to the caller, who releases it with CoTaskMemFree. A request for zero bytes still
// allocates one, so a null result means that memory ran out.
LPVOID CoTaskMemAlloc(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) qo::NoteFailedAllocation();
  return block;
}

void CoTaskMemFree(LPVOID memory) { std::free(memory); }

namespace qo {

bool SeekTarget(ULONGLONG base, LONGLONG move, ULONGLONG& target) {
  // Negated in unsigned arithmetic so that the most negative move works too.
  ULONGLONG distance = move < 0 ? 0 - static_cast<ULONGLONG>(move) : static_cast<ULONGLONG>(move);
  if (move < 0) {
    // From base 10, a move of -4 gives 6, while -11 is refused and leaves `target` untouched.
    if (distance > base) return false;
    target = base - distance;
    return true;
  }
  // Compares with the room left above `base`, as the sum itself could wrap around.
  if (distance > ~ULONGLONG{0} - base) return false;
  target = base + distance;
  return true;
}

HRESULT CopyStream(IStream* source, IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written) {
  if (read != nullptr) read->QuadPart = 0;
  if (written != nullptr) written->QuadPart = 0;
  if (target == nullptr) return STG_E_INVALIDPOINTER;
  BYTE buffer[16384];
  ULONGLONG left = size.QuadPart;
  ULONGLONG totalRead = 0;
  ULONGLONG totalWritten = 0;
  HRESULT hr = S_OK;
  // Copies in chunks: 40000 bytes go as 16384, 16384 and 7232. A source that ends early stops the
  // loop without an error.
  while (left > 0 && SUCCEEDED(hr)) {
    ULONG got = 0;
    hr = source->Read(buffer, static_cast<ULONG>(left < sizeof buffer ? left : sizeof buffer), &got);
    if (FAILED(hr) || got == 0) break;
    totalRead += got;
    left -= got;
    ULONG put = 0;
    hr = target->Write(buffer, got, &put);
    totalWritten += put;
  }
  // Reported after a failure too; a chunk whose Write failed still counts as read.
  if (read != nullptr) read->QuadPart = totalRead;
  if (written != nullptr) written->QuadPart = totalWritten;
  return FAILED(hr) ? hr : S_OK;
}

HRESULT FillStreamStat(STATSTG* stat, DWORD flags, ULONGLONG size, DWORD mode,
                       std::u16string_view name) {
  if (stat == nullptr) return STG_E_INVALIDPOINTER;
  if ((flags & ~static_cast<DWORD>(STATFLAG_NONAME)) != 0) return STG_E_INVALIDFLAG;
  std::memset(stat, 0, sizeof *stat);
  stat->type = STGTY_STREAM;
  stat->cbSize.QuadPart = size;
  stat->grfMode = mode;
  if ((flags & STATFLAG_NONAME) != 0) return S_OK;
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
  // The other fields are already filled by now, and pwcsName stays null.
  if (copy == nullptr) return E_OUTOFMEMORY;
  std::memcpy(copy, name.data(), name.size() * sizeof(OLECHAR));
  copy[name.size()] = 0;
  stat->pwcsName = copy;
  return S_OK;
}

}  // namespace qo
