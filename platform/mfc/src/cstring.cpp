// CStringW over a std::basic_string of WCHAR.
#include <afxstr.h>

#include <climits>
#include <crtwide.h>
#include <new>
#include <oleauto.h>
#include <stdexcept>

namespace {

// GetLength answers an int, so no string may grow beyond one.
void CheckLength(std::size_t current, std::size_t added) {
  if (added > static_cast<std::size_t>(INT_MAX) - current) throw std::bad_alloc();
}

void Require(bool condition, const char* what) {
  if (!condition) throw std::invalid_argument(what);
}

std::size_t LengthOf(const WCHAR* text) { return std::char_traits<WCHAR>::length(text); }

bool IsTrimmed(WCHAR unit) {
  return unit == WSTR(' ') || (unit >= WSTR('\t') && unit <= WSTR('\r'));
}

}  // namespace

CStringW::CStringW(const WCHAR* text) {
  if (text != nullptr) *this = text;
}

CStringW::CStringW(const WCHAR* text, int length) {
  Require(length >= 0 && (text != nullptr || length == 0), "CStringW: bad text or length");
  text_.assign(text == nullptr ? WSTR("") : text, static_cast<std::size_t>(length));
}

CStringW& CStringW::operator=(const WCHAR* text) {
  if (text == nullptr) {
    text_.clear();
    return *this;
  }
  std::size_t length = LengthOf(text);
  CheckLength(0, length);
  text_.assign(text, length);
  return *this;
}

WCHAR CStringW::GetAt(int index) const {
  Require(index >= 0 && index <= GetLength(), "CStringW: index out of range");
  return text_.c_str()[index];
}

void CStringW::SetAt(int index, WCHAR unit) {
  Require(index >= 0 && index < GetLength(), "CStringW: index out of range");
  text_[static_cast<std::size_t>(index)] = unit;
}

int CStringW::Compare(const WCHAR* other) const {
  Require(other != nullptr, "CStringW: null text to compare with");
  const WCHAR* self = text_.c_str();
  while (*self == *other && *self != 0) {
    ++self;
    ++other;
  }
  return *self < *other ? -1 : (*self > *other ? 1 : 0);
}

int CStringW::CompareNoCase(const WCHAR* other) const {
  Require(other != nullptr, "CStringW: null text to compare with");
  return _wcsicmp(text_.c_str(), other);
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
  CheckLength(text_.size(), other.text_.size());
  text_.append(other.text_);
}

void CStringW::Append(const WCHAR* text) {
  if (text == nullptr) return;
  std::size_t length = LengthOf(text);
  CheckLength(text_.size(), length);
  text_.append(text, length);
}

void CStringW::Append(const WCHAR* text, int length) {
  Require(length >= 0, "CStringW: negative length");
  if (text == nullptr) return;
  std::size_t count =
      std::basic_string_view<WCHAR>(text, static_cast<std::size_t>(length)).find(WSTR('\0'));
  if (count == std::basic_string_view<WCHAR>::npos) count = static_cast<std::size_t>(length);
  CheckLength(text_.size(), count);
  text_.append(text, count);
}

void CStringW::AppendChar(WCHAR unit) {
  CheckLength(text_.size(), 1);
  text_.push_back(unit);
}

CStringW CStringW::Left(int count) const { return Mid(0, count); }

CStringW CStringW::Mid(int first) const { return Mid(first, INT_MAX); }

CStringW CStringW::Mid(int first, int count) const {
  int length = GetLength();
  first = first < 0 ? 0 : (first > length ? length : first);
  count = count < 0 ? 0 : (count > length - first ? length - first : count);
  return CStringW(text_.data() + first, count);
}

CStringW CStringW::Right(int count) const {
  int length = GetLength();
  count = count < 0 ? 0 : (count > length ? length : count);
  return Mid(length - count, count);
}

int CStringW::Find(WCHAR unit, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  std::size_t at = text_.find(unit, static_cast<std::size_t>(start));
  return at == std::basic_string<WCHAR>::npos ? -1 : static_cast<int>(at);
}

int CStringW::Find(const WCHAR* text, int start) const {
  if (text == nullptr || start < 0 || start > GetLength()) return -1;
  std::size_t at = text_.find(text, static_cast<std::size_t>(start));
  return at == std::basic_string<WCHAR>::npos ? -1 : static_cast<int>(at);
}

CStringW& CStringW::Trim() { return TrimRight().TrimLeft(); }

CStringW& CStringW::TrimLeft() {
  std::size_t first = 0;
  while (first < text_.size() && IsTrimmed(text_[first])) ++first;
  text_.erase(0, first);
  return *this;
}

CStringW& CStringW::TrimRight() {
  std::size_t end = text_.size();
  while (end > 0 && IsTrimmed(text_[end - 1])) --end;
  text_.resize(end);
  return *this;
}

BSTR CStringW::AllocSysString() const {
  BSTR copy = SysAllocStringLen(text_.data(), static_cast<UINT>(text_.size()));
  if (copy == nullptr) throw std::bad_alloc();
  return copy;
}

CStringW operator+(const CStringW& a, const CStringW& b) {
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
