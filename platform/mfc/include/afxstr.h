// MFC's wide string class, as far as the library uses it.
//
// As in MFC, a string is one pointer to a counted buffer that copies share
// until one of them changes (copy on write), so a record's many copies of a
// name cost one buffer, and an empty string costs no allocation at all. The
// count is atomic: copies that share a buffer may live on different threads.
//
// Where MFC reports a bad argument by throwing CInvalidArgException (a null
// text to compare with, an index out of range, a negative length), this class
// throws std::invalid_argument; where MFC throws CMemoryException, it throws
// std::bad_alloc. Comparisons, like MFC's, stop at the first null code unit.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <wtypes.h>
#if defined(_WIN32)
// The system's headers know neither QO_PLATFORM_API nor WSTR; a host that
// includes QoPTPCParser.h gets them here.
#include <qo_win32.h>
#endif

class QO_PLATFORM_API CStringW {
 public:
  CStringW() noexcept = default;
  // A null text is the empty string.
  CStringW(const WCHAR* text);  // implicit, as in MFC
  // Exactly `length` code units, null units included.
  CStringW(const WCHAR* text, int length);
  // Copying, assigning and destroying are inline: a host that only reads
  // and deletes records needs nothing of the stand-in's library.
  CStringW(const CStringW& other) noexcept : data_(other.data_) {
    if (data_ != nullptr) std::atomic_ref<std::int32_t>(data_->refs).fetch_add(1, std::memory_order_relaxed);
  }
  CStringW(CStringW&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
  CStringW& operator=(const CStringW& other) noexcept {
    CStringW copy(other);
    std::swap(data_, copy.data_);
    return *this;
  }
  CStringW& operator=(CStringW&& other) noexcept {
    CStringW taken(static_cast<CStringW&&>(other));
    std::swap(data_, taken.data_);
    return *this;
  }
  CStringW& operator=(const WCHAR* text);
  ~CStringW() { Release(); }

  int GetLength() const noexcept { return data_ == nullptr ? 0 : data_->length; }
  bool IsEmpty() const noexcept { return GetLength() == 0; }
  void Empty() noexcept { Release(); }
  // Never null, always terminated.
  const WCHAR* GetString() const noexcept { return data_ == nullptr ? OLESTR("") : TextOf(data_); }
  operator const WCHAR*() const noexcept { return GetString(); }  // implicit, as in MFC

  // Index GetLength() is allowed and gives the terminating null.
  WCHAR GetAt(int index) const;
  WCHAR operator[](int index) const { return GetAt(index); }
  void SetAt(int index, WCHAR unit);

  // Ordinal: -1, 0 or 1.
  int Compare(const WCHAR* other) const;
  // Folds only A-Z, as _wcsicmp does in the C locale.
  int CompareNoCase(const WCHAR* other) const;

  CStringW& operator+=(const CStringW& other);
  CStringW& operator+=(const WCHAR* text);
  CStringW& operator+=(WCHAR unit);
  void Append(const CStringW& other);
  void Append(const WCHAR* text);
  // Up to `length` units of `text`, stopping at a null unit.
  void Append(const WCHAR* text, int length);
  void AppendChar(WCHAR unit);

  // Counts and positions out of range are clamped, as in MFC.
  CStringW Left(int count) const;
  CStringW Mid(int first) const;
  CStringW Mid(int first, int count) const;
  CStringW Right(int count) const;

  // Index of the first match at or after `start`, -1 when there is none.
  int Find(WCHAR unit, int start = 0) const;
  int Find(const WCHAR* text, int start = 0) const;

  // Remove leading and/or trailing space, \t, \n, \v, \f and \r.
  CStringW& Trim();
  CStringW& TrimLeft();
  CStringW& TrimRight();

  // A new BSTR with the same content, for the caller to free.
  BSTR AllocSysString() const;

  friend bool operator==(const CStringW& a, const CStringW& b) { return a.Compare(b) == 0; }
  friend bool operator==(const CStringW& a, const WCHAR* b) { return a.Compare(b) == 0; }
  friend bool operator==(const WCHAR* a, const CStringW& b) { return b.Compare(a) == 0; }
  friend bool operator!=(const CStringW& a, const CStringW& b) { return !(a == b); }
  friend bool operator!=(const CStringW& a, const WCHAR* b) { return !(a == b); }
  friend bool operator!=(const WCHAR* a, const CStringW& b) { return !(b == a); }
  // Without these, a < b would compare the pointers of the conversion.
  friend std::strong_ordering operator<=>(const CStringW& a, const CStringW& b) {
    return a.Compare(b) <=> 0;
  }
  friend std::strong_ordering operator<=>(const CStringW& a, const WCHAR* b) {
    return a.Compare(b) <=> 0;
  }

 private:
  // The buffer's head; `capacity` + 1 code units follow it, the text and
  // its terminating null.
  struct Data {
    std::int32_t refs;
    std::int32_t length;
    std::int32_t capacity;
    std::int32_t unused;  // keeps the text 16 bytes in, as allocators align
  };
  static const WCHAR* TextOf(const Data* data) noexcept {
    return reinterpret_cast<const WCHAR*>(data + 1);
  }
  static WCHAR* TextOf(Data* data) noexcept { return reinterpret_cast<WCHAR*>(data + 1); }
  static Data* NewData(std::size_t capacity);
  // Whether this string alone holds its buffer (then no other thread can
  // take a copy of it meanwhile).
  bool Unique() const noexcept {
    return data_ != nullptr &&
           std::atomic_ref<std::int32_t>(data_->refs).load(std::memory_order_acquire) == 1;
  }
  void Release() noexcept {
    if (data_ != nullptr &&
        std::atomic_ref<std::int32_t>(data_->refs).fetch_sub(1, std::memory_order_acq_rel) == 1) {
      ::operator delete(data_);
    }
    data_ = nullptr;
  }
  // Replaces the content with `count` units of `text`, which may lie in the
  // string's own buffer.
  void Assign(const WCHAR* text, std::size_t count);
  // Adds `count` units of `text`, which may lie in the string's own buffer.
  void AppendUnits(const WCHAR* text, std::size_t count);
  // The buffer, owned by this string alone, for writing in place.
  WCHAR* Unshared();

  Data* data_ = nullptr;  // null for the empty string
};

using CString = CStringW;

QO_PLATFORM_API CStringW operator+(const CStringW& a, const CStringW& b);
QO_PLATFORM_API CStringW operator+(const CStringW& a, const WCHAR* b);
QO_PLATFORM_API CStringW operator+(const WCHAR* a, const CStringW& b);
QO_PLATFORM_API CStringW operator+(const CStringW& a, WCHAR b);
QO_PLATFORM_API CStringW operator+(WCHAR a, const CStringW& b);

// Hashes what the comparisons see: the text up to its first null.
template <>
struct std::hash<CStringW> {
  std::size_t operator()(const CStringW& text) const noexcept {
    return std::hash<std::basic_string_view<WCHAR>>()(
        std::basic_string_view<WCHAR>(text.GetString()));
  }
};
