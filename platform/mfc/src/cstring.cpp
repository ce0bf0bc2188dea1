// CStringW as a counted buffer that copies share until one changes.
#include <afxstr.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <crtwide.h>
#include <new>
#include <oleauto.h>
#include <stdexcept>

namespace {

// GetLength answers an int, so no string may grow beyond one.
void CheckLength(std::size_t current, std::size_t added) {
  // Comparing with the room left, not with current + added, keeps the test itself from wrapping.
  // It relies on current being at most INT_MAX, which holds for a stored length.
  if (added > static_cast<std::size_t>(INT_MAX) - current) throw std::bad_alloc();
}

void Require(bool condition, const char* what) {
  if (!condition) throw std::invalid_argument(what);
}

std::size_t LengthOf(const WCHAR* text) { return std::char_traits<WCHAR>::length(text); }

// Besides the space this covers the units 9 to 13, tab to carriage return; other Unicode spaces,
// such as U+00A0, stay.
bool IsTrimmed(WCHAR unit) {
  return unit == WSTR(' ') || (unit >= WSTR('\t') && unit <= WSTR('\r'));
}

std::basic_string_view<WCHAR> View(const CStringW& text) {
  return {text.GetString(), static_cast<std::size_t>(text.GetLength())};
}

// The ranges may overlap, as when TrimLeft moves a string's tail down within its own buffer, so
// memcpy would not do. With a zero count neither pointer is used.
void CopyUnits(WCHAR* to, const WCHAR* from, std::size_t count) {
  if (count != 0) std::memmove(to, from, count * sizeof(WCHAR));
}

}  // namespace

// The header and the units share one block, with one unit more than the capacity for the
// terminating zero. The caller still has to write the units, the length and that zero, and to keep
// the capacity within an int.
CStringW::Data* CStringW::NewData(std::size_t capacity) {
  void* block = ::operator new(sizeof(Data) + (capacity + 1) * sizeof(WCHAR));
  return new (block) Data{1, 0, static_cast<std::int32_t>(capacity), 0};
}

// Replaces the value with exactly count units, embedded zeros included. A new buffer is allocated
// before the old one is released, so a failed allocation leaves the string as it was.
void CStringW::Assign(const WCHAR* text, std::size_t count) {
  CheckLength(0, count);
  if (count == 0) {
    Release();
    return;
  }
  // Writing in place is allowed only while no other string shares the buffer; otherwise the copies
  // would change too.
  bool unique = Unique();
  if (unique && static_cast<std::size_t>(data_->capacity) >= count) {
    CopyUnits(TextOf(data_), text, count);
  } else {
    // The old buffer may hold `text`: it goes only after the copy.
    Data* fresh = NewData(count);
    CopyUnits(TextOf(fresh), text, count);
    Release();
    data_ = fresh;
  }
  data_->length = static_cast<std::int32_t>(count);
  TextOf(data_)[count] = 0;
}

void CStringW::AppendUnits(const WCHAR* text, std::size_t count) {
  if (count == 0) return;
  std::size_t length = static_cast<std::size_t>(GetLength());
  CheckLength(length, count);
  std::size_t total = length + count;
  bool unique = Unique();
  if (unique && static_cast<std::size_t>(data_->capacity) >= total) {
    // When `text` lies in this same buffer, as in s += s, its units end at or before length and
    // the write begins there, so the source stays intact.
    CopyUnits(TextOf(data_) + length, text, count);
  } else {
    // Room to grow by half again, so that appending a unit at a time stays
    // linear; the old buffer may hold `text` and goes only after the copy.
    std::size_t capacity = total;
    // A full buffer of 10 units that gets one more asks for max(11, 15) = 15, so the next four
    // single units fit in place. An empty or shared string gets just the total.
    if (unique && length > 0) capacity = std::max(total, std::min<std::size_t>(INT_MAX, length + length / 2));
    Data* fresh = NewData(capacity);
    CopyUnits(TextOf(fresh), GetString(), length);
    CopyUnits(TextOf(fresh) + length, text, count);
    Release();
    data_ = fresh;
  }
  data_->length = static_cast<std::int32_t>(total);
  TextOf(data_)[total] = 0;
}

// Gives a buffer that may be written to without changing the copies of this string. The extra unit
// copied is the terminating zero.
WCHAR* CStringW::Unshared() {
  if (!Unique()) {
    Data* fresh = NewData(static_cast<std::size_t>(data_->length));
    CopyUnits(TextOf(fresh), TextOf(data_), static_cast<std::size_t>(data_->length) + 1);
    fresh->length = data_->length;
    Release();
    data_ = fresh;
  }
  return TextOf(data_);
}

CStringW::CStringW(const WCHAR* text) {
  if (text != nullptr) *this = text;
}

// Takes the length as given and does not stop at a zero inside the text. Null is accepted only
// with length 0.
CStringW::CStringW(const WCHAR* text, int length) {
  Require(length >= 0 && (text != nullptr || length == 0), "CStringW: bad text or length");
  Assign(text, static_cast<std::size_t>(length));
}

CStringW& CStringW::operator=(const WCHAR* text) {
  if (text == nullptr) {
    Release();
    return *this;
  }
  Assign(text, LengthOf(text));
  return *this;
}

// An index equal to the length is allowed and reads the terminating zero. SetAt refuses it, since
// a write there would remove the terminator.
WCHAR CStringW::GetAt(int index) const {
  Require(index >= 0 && index <= GetLength(), "CStringW: index out of range");
  return GetString()[index];
}

void CStringW::SetAt(int index, WCHAR unit) {
  Require(index >= 0 && index < GetLength(), "CStringW: index out of range");
  Unshared()[index] = unit;
}

// Orders by code unit value, without regard to locale, and stops at the first difference or zero:
// "ab" against "abc" compares 0 with 'c' and gives -1. Units behind an embedded zero do not count.
int CStringW::Compare(const WCHAR* other) const {
  Require(other != nullptr, "CStringW: null text to compare with");
  const WCHAR* self = GetString();
  while (*self == *other && *self != 0) {
    ++self;
    ++other;
  }
  return *self < *other ? -1 : (*self > *other ? 1 : 0);
}

int CStringW::CompareNoCase(const WCHAR* other) const {
  Require(other != nullptr, "CStringW: null text to compare with");
  return _wcsicmp(GetString(), other);
}

CStringW& CStringW::operator+=(const CStringW& other) {
  Append(other);
  return *this;
}

CStringW& CStringW::operator+=(const WCHAR* text) {
  Append(text);
  return *this;
}

CStringW& CStringW::operator+=(WCHAR unit) {
  AppendChar(unit);
  return *this;
}

void CStringW::Append(const CStringW& other) {
  if (IsEmpty()) {
    *this = other;  // shares the buffer, as a copy does
    return;
  }
  AppendUnits(other.GetString(), static_cast<std::size_t>(other.GetLength()));
}

void CStringW::Append(const WCHAR* text) {
  if (text == nullptr) return;
  AppendUnits(text, LengthOf(text));
}

void CStringW::Append(const WCHAR* text, int length) {
  Require(length >= 0, "CStringW: negative length");
  if (text == nullptr) return;
  // The length is only an upper bound: five units "ab", zero, "cd" append just "ab". Nothing past
  // the length is read, so the text needs no terminator.
  std::size_t count =
      std::basic_string_view<WCHAR>(text, static_cast<std::size_t>(length)).find(WSTR('\0'));
  if (count == std::basic_string_view<WCHAR>::npos) count = static_cast<std::size_t>(length);
  AppendUnits(text, count);
}

void CStringW::AppendChar(WCHAR unit) { AppendUnits(&unit, 1); }

CStringW CStringW::Left(int count) const { return Mid(0, count); }

CStringW CStringW::Mid(int first) const { return Mid(first, INT_MAX); }

// Out-of-range arguments are clamped, not refused. For "abcdef", Mid(4, 10) keeps first 4, cuts
// count to 6 - 4 = 2 and gives "ef". Comparing count with length - first avoids the sum first +
// count, which would overflow for the INT_MAX that Mid(first) passes.
CStringW CStringW::Mid(int first, int count) const {
  int length = GetLength();
  first = first < 0 ? 0 : (first > length ? length : first);
  count = count < 0 ? 0 : (count > length - first ? length - first : count);
  return CStringW(GetString() + first, count);
}

CStringW CStringW::Right(int count) const {
  int length = GetLength();
  // Clamped before the subtraction below, which could overflow for a very negative count.
  count = count < 0 ? 0 : (count > length ? length : count);
  return Mid(length - count, count);
}

int CStringW::Find(WCHAR unit, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  std::size_t at = View(*this).find(unit, static_cast<std::size_t>(start));
  return at == std::basic_string_view<WCHAR>::npos ? -1 : static_cast<int>(at);
}

// Unlike the search for one unit, a start equal to the length is valid here, because an empty text
// is found there: Find("", 3) in "abc" gives 3.
int CStringW::Find(const WCHAR* text, int start) const {
  if (text == nullptr || start < 0 || start > GetLength()) return -1;
  std::size_t at = View(*this).find(text, static_cast<std::size_t>(start));
  return at == std::basic_string_view<WCHAR>::npos ? -1 : static_cast<int>(at);
}

// Trimming the right end first leaves TrimLeft fewer units to move.
CStringW& CStringW::Trim() { return TrimRight().TrimLeft(); }

CStringW& CStringW::TrimLeft() {
  std::basic_string_view<WCHAR> text = View(*this);
  std::size_t first = 0;
  while (first < text.size() && IsTrimmed(text[first])) ++first;
  // Skipped when there is nothing to trim, so that a shared buffer stays shared.
  if (first != 0) Assign(text.data() + first, text.size() - first);
  return *this;
}

CStringW& CStringW::TrimRight() {
  std::basic_string_view<WCHAR> text = View(*this);
  std::size_t end = text.size();
  while (end > 0 && IsTrimmed(text[end - 1])) --end;
  if (end != text.size()) Assign(text.data(), end);
  return *this;
}

BSTR CStringW::AllocSysString() const {
  // The length is passed explicitly, so embedded zeros survive. The caller owns the result and
  // frees it with SysFreeString.
  BSTR copy = SysAllocStringLen(GetString(), static_cast<UINT>(GetLength()));
  if (copy == nullptr) throw std::bad_alloc();
  return copy;
}

CStringW operator+(const CStringW& a, const CStringW& b) {
  // The sum starts out sharing a's buffer; appending then moves it to one of its own, and a keeps
  // its value.
  CStringW sum(a);
  sum += b;
  return sum;
}

CStringW operator+(const CStringW& a, const WCHAR* b) {
  CStringW sum(a);
  sum += b;
  return sum;
}

CStringW operator+(const WCHAR* a, const CStringW& b) {
  CStringW sum(a);
  sum += b;
  return sum;
}

CStringW operator+(const CStringW& a, WCHAR b) {
  CStringW sum(a);
  sum += b;
  return sum;
}

CStringW operator+(WCHAR a, const CStringW& b) {
  CStringW sum;
  sum += a;
  sum += b;
  return sum;
}
