// SHCreateMemStream: a growable stream over a private copy of the bytes.
#include <shlwapi.h>

#include <qo_bytes_in_place.h>
#include <qo_com_object.h>
#include <qo_failpoint.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "stream_common.h"

namespace qo {
// Serves IStream over a byte vector in memory that starts as a copy of the caller's data. A stream
// and its clones hold the same vector through a shared pointer, so what one writes the others can
// read, and the bytes live until the last of them is gone. The methods that touch the bytes or a
// position take the one shared lock first, and Resize relies on its caller for that. The
// identifier here lets a caller ask the stream for access to its bytes without a copy.
const IID IID_QoBytesInPlace = {0x5F0C3E21, 0x8A4D, 0x4B7E, {0x9C, 0x61, 0x2D, 0x0E, 0x7A, 0x13, 0xB5, 0x48}};
}  // namespace qo

namespace {

// The bytes that a stream and its clones share. The lock also covers each
// stream's position, so that one stream may be used from several threads.
struct SharedBytes {
  std::mutex lock;
  std::vector<BYTE> data;
};

class MemoryStream final : public qo::StreamCommon, public qo::BytesInPlace, public qo::ComObject<MemoryStream> {
 public:
  static constexpr qo::InterfaceEntry<MemoryStream> kInterfaces[] = {
      {&IID_IStream, &qo::CastTo<MemoryStream, IStream>},
      {&IID_ISequentialStream, &qo::CastTo<MemoryStream, ISequentialStream>},
      {&qo::IID_QoBytesInPlace, &qo::CastTo<MemoryStream, qo::BytesInPlace>},
  };

  MemoryStream(std::shared_ptr<SharedBytes> bytes, ULONGLONG position)
      : bytes_(std::move(bytes)), position_(position) {}

  QO_IMPLEMENT_IUNKNOWN

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    if (read != nullptr) *read = 0;
    if (buffer == nullptr && size != 0) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> guard(bytes_->lock);
    const std::vector<BYTE>& data = bytes_->data;
    ULONG count = 0;
    // At or past the end this gives 0 bytes and S_OK. The test also keeps the subtraction from
    // wrapping: with 10 bytes and position 7, 3 are available, so a request for 8 gets 3.
    if (position_ < data.size()) {
      ULONGLONG available = data.size() - position_;
      count = available < size ? static_cast<ULONG>(available) : size;
      std::memcpy(buffer, data.data() + position_, count);
    }
    position_ += count;
    if (read != nullptr) *read = count;
    return S_OK;
  }

  // Shows the reader the bytes from the position on and moves the position by what it reports. The
  // reader runs with the lock held, and std::mutex is not recursive, so it must not call this
  // stream or a clone. It must not keep the pointer either, since a later resize can move the
  // bytes.
  HRESULT STDMETHODCALLTYPE ReadInPlace(qo::InPlaceReader& reader) override {
    std::lock_guard<std::mutex> guard(bytes_->lock);
    const std::vector<BYTE>& data = bytes_->data;
    ULONGLONG available = position_ < data.size() ? data.size() - position_ : 0;
    ULONGLONG read = reader.Read(data.data() + (available != 0 ? position_ : 0), available);
    // Capped so that a reader that reports more than it was offered cannot push the position past
    // the end.
    position_ += read < available ? read : available;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) override {
    if (written != nullptr) *written = 0;
    if (buffer == nullptr && size != 0) return STG_E_INVALIDPOINTER;
    // An empty write ends before any gap is filled, so it does not grow the stream even when the
    // position is past the end.
    if (size == 0) return S_OK;
    std::lock_guard<std::mutex> guard(bytes_->lock);
    ULONGLONG end = 0;
    // Used as an addition that checks for overflow: position 5 and 3 bytes give end 8. The
    // position itself moves only after the copy, so a failed write leaves it alone.
    if (!qo::SeekTarget(position_, size, end)) return STG_E_MEDIUMFULL;
    // A write beyond the end fills the gap with zeros, as SetSize does.
    HRESULT hr = end > bytes_->data.size() ? Resize(end) : S_OK;
    if (FAILED(hr)) return hr;
    std::memcpy(bytes_->data.data() + position_, buffer, size);
    position_ = end;
    if (written != nullptr) *written = size;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                 ULARGE_INTEGER* newPosition) override {
    QoFailResult f = QoFailPoint(QoFailOp::StreamSeek);
    if (f.hr != S_OK) return f.hr;
    std::lock_guard<std::mutex> guard(bytes_->lock);
    ULONGLONG base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = position_; break;
      case STREAM_SEEK_END: base = bytes_->data.size(); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    ULONGLONG target = 0;
    // With 10 bytes and STREAM_SEEK_END, -4 gives position 6, while -11 fails and keeps the old
    // position.
    if (!qo::SeekTarget(base, move.QuadPart, target)) return STG_E_INVALIDFUNCTION;
    position_ = target;
    if (newPosition != nullptr) newPosition->QuadPart = target;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override {
    std::lock_guard<std::mutex> guard(bytes_->lock);
    return Resize(newSize.QuadPart);
  }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override {
    std::lock_guard<std::mutex> guard(bytes_->lock);
    return qo::FillStreamStat(stat, flags, bytes_->data.size(), STGM_READWRITE, u"");
  }

  HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
    if (clone == nullptr) return STG_E_INVALIDPOINTER;
    *clone = nullptr;
    // Another thread may be moving this stream's position, so it is read under the lock.
    std::lock_guard<std::mutex> guard(bytes_->lock);
    try {
      *clone = new MemoryStream(bytes_, position_);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 private:
  // Called with the lock held.
  HRESULT Resize(ULONGLONG size) {
    try {
      // Tested first because resize reports a size above max_size with std::length_error, which
      // the handler below does not catch.
      if (size > bytes_->data.max_size()) return STG_E_MEDIUMFULL;
      // Shrinking leaves the positions of all streams over these bytes as they are, so one may
      // then lie past the end.
      bytes_->data.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  std::shared_ptr<SharedBytes> bytes_;
  ULONGLONG position_;
};

}  // namespace

IStream* SHCreateMemStream(const BYTE* data, UINT size) {
  try {
    auto bytes = std::make_shared<SharedBytes>();
    if (data != nullptr) bytes->data.assign(data, data + size);
    return new MemoryStream(std::move(bytes), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
