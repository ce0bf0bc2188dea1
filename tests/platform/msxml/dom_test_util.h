// Helpers of the DOM tests: a small interface pointer, loading a document
// from bytes through a memory stream or one that reads in small pieces, and
// a text dump of a tree.
#pragma once

#include <windows.h>
#include <msxml6.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace dom_test {

template <class T>
class Ptr {
 public:
  Ptr() = default;
  explicit Ptr(T* p) : p_(p) {}
  Ptr(const Ptr&) = delete;
  Ptr& operator=(const Ptr&) = delete;
  Ptr(Ptr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ptr& operator=(Ptr&& other) noexcept {
    reset();
    p_ = std::exchange(other.p_, nullptr);
    return *this;
  }
  ~Ptr() { reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out parameters; drops what was held.
  T** put() {
    reset();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  void reset() {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }
  template <class U>
  Ptr<U> As(const IID& iid) const {
    Ptr<U> other;
    if (p_ != nullptr) p_->QueryInterface(iid, other.put_void());
    return other;
  }

 private:
  T* p_ = nullptr;
};

// Owns a BSTR.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view text)
      : b_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(b_); }
  BSTR get() const { return b_; }
  BSTR* put() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  std::string utf8() const;

 private:
  BSTR b_ = nullptr;
};

// A stream that hands out at most `piece` bytes per Read and, optionally,
// fails once `failAt` bytes have been read: answers `failure`, or calls
// `raise` when given, which throws as a host's broken stream might. It
// offers ISequentialStream only.
class TrickleStream final : public ISequentialStream {
 public:
  TrickleStream(std::string data, ULONG piece, std::size_t failAt = std::string::npos,
                HRESULT failure = STG_E_READFAULT, void (*raise)() = nullptr)
      : data_(std::move(data)), piece_(piece), failAt_(failAt), failure_(failure), raise_(raise) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    *object = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_ISequentialStream)) return E_NOINTERFACE;
    *object = static_cast<ISequentialStream*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    ++reads_;
    if (read != nullptr) *read = 0;
    if (position_ >= failAt_) {
      if (raise_ != nullptr) raise_();
      return failure_;
    }
    std::size_t n = std::min<std::size_t>({size, piece_, data_.size() - position_, failAt_ - position_});
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    if (read != nullptr) *read = static_cast<ULONG>(n);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }

  ULONG refs() const { return refs_; }
  int reads() const { return reads_; }
  std::size_t position() const { return position_; }

 private:
  std::string data_;
  ULONG piece_;
  std::size_t failAt_;
  HRESULT failure_;
  void (*raise_)();
  std::size_t position_ = 0;
  ULONG refs_ = 1;
  int reads_ = 0;
};

// libxml2's process-wide depth limit, set for the scope, as other code in
// the host process may set it.
class LibxmlMaxDepth {
 public:
  explicit LibxmlMaxDepth(unsigned depth);
  LibxmlMaxDepth(const LibxmlMaxDepth&) = delete;
  LibxmlMaxDepth& operator=(const LibxmlMaxDepth&) = delete;
  ~LibxmlMaxDepth();

 private:
  unsigned* limit_;
  unsigned saved_ = 0;
};

std::string Utf8(std::u16string_view text);
std::u16string Utf16(std::string_view ascii);

Ptr<IXMLDOMDocument2> NewDocument();

// Loads bytes through SHCreateMemStream; `hr` and `loaded` report load's
// answer when given.
Ptr<IXMLDOMDocument2> Load(const std::string& bytes, HRESULT* hr = nullptr,
                           VARIANT_BOOL* loaded = nullptr, bool preserveWhiteSpace = false);
// Loads a stream into an existing document; load's HRESULT.
HRESULT LoadStream(IXMLDOMDocument2* document, IUnknown* stream);

// One line per node, indented by depth: elements with their namespace and
// attribute map, texts, sections, comments and instructions with values.
std::string Walk(IXMLDOMNode* node);
std::string Walk(IXMLDOMDocument2* document);

struct ParseErrorInfo {
  LONG code = 0;
  std::string reason;
  LONG line = 0;
  LONG linepos = 0;
  LONG filepos = 0;
};
ParseErrorInfo ParseErrorOf(IXMLDOMDocument2* document);

// All that a load tells: its answer, the tree and the parse error.
struct LoadResult {
  HRESULT hr = E_FAIL;
  std::string tree;
  ParseErrorInfo error;
};
bool operator==(const LoadResult& a, const LoadResult& b);
std::ostream& operator<<(std::ostream& out, const LoadResult& result);
// Loads `stream` into a new document.
LoadResult LoadResultOf(IUnknown* stream);
LoadResult LoadResultOf(IXMLDOMDocument2* document, HRESULT hr);

std::string NameOf(IXMLDOMNode* node);
std::string TextOf(IXMLDOMNode* node);

// The object's answer from ISupportErrorInfo for `iid`; E_NOINTERFACE when
// it does not offer the interface.
HRESULT SupportsErrorInfo(IUnknown* object, const IID& iid);

// The description of the thread's error information, taking it.
std::string TakeErrorDescription();

}  // namespace dom_test
