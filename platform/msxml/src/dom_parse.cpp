#include "dom_parse.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include <qo_bytes_in_place.h>

#include "dom_builder.h"
#include "dom_libxml.h"
#include "dom_reason.h"
#include "dom_scan.h"

namespace qo::dom {
namespace {

using libxml::Code;

// The parser is always fed pieces of this size, however many bytes each
// Read returns: libxml2's push parser answers some faults differently at
// different piece boundaries, and a load must not depend on the host's
// stream.
constexpr ULONG kChunkSize = 64 * 1024;

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One parse: the tree being built and the parser, released in the reverse
// order.
class Session {
 public:
  explicit Session(const ParseOptions& options) {
    tree_ = Ref<Tree>::Adopt(Tree::Create());
    if (!tree_) return;
    try {
      builder_.emplace(*tree_.get(), options, sections_);
    } catch (const std::bad_alloc&) {
    }
  }

  bool Ready() const { return builder_.has_value(); }
  bool Failed() const { return !parser_ || builder_->Failed(); }

  // Starts on the first chunk of a stream, whose first bytes tell the
  // encoding; the chunk is left for Push. libxml2 gets no bytes at its
  // creation: given some, it would know a UTF-16 document's encoding before
  // its first chunk and then decode only a first line of that chunk before
  // parsing what follows the declaration. Told the encoding by the chunk
  // itself, it decodes all of the chunk once past the declaration.
  bool Begin(const char* data, std::size_t size, std::size_t* taken) {
    head_ = ReadHead(Bytes(data), size);
    builder_->SetEncoding(EncodingName(head_));
    if (ReadAsUtf8(head_)) utf8_.emplace(head_.bomBytes);
    scan_.emplace(UnitsOf(head_.family), head_.bomBytes, sections_);
    if (!Create(false)) return false;
    if (SwitchesEncoding(head_)) scan_->DecodeFrom(head_.switchAt, head_.encoding);
    *taken = 0;
    // libxml2 waits for four bytes to tell the encoding; a shorter document
    // without a byte order mark is UTF-8 and parsed as a longer one is.
    if (size < 4 && head_.family == Family::Utf8 && head_.bomBytes == 0) parser_->AssumeUtf8();
    std::string unread = UnreadFamily(head_);
    std::string conflict = BomConflict(head_);
    if (!unread.empty()) {
      builder_->Refuse(ParserErrorCode(Code::UnsupportedEncoding), unread, 1, 1);
    } else if (!conflict.empty()) {
      builder_->Refuse(ParserErrorCode(Code::InvalidEncoding), conflict, 1, head_.encodingColumn);
    }
    return true;
  }

  // Starts on UTF-16LE text, whatever encoding it declares; its first
  // unit stands at `start`.
  bool BeginText(std::uint64_t start) {
    head_.family = Family::Utf16LE;
    builder_->SetEncoding("UTF-16");
    scan_.emplace(Units::Utf16LE, 0, sections_, start);
    return Create(true);
  }

  // Parses the next bytes of the document; when `more` follow, the ']'
  // units at their end are left for the next call. The number taken.
  std::size_t Push(const char* data, std::size_t size, bool more) {
    if (Failed()) return size;
    if (more) size -= Brackets(data, size);
    Count(data, size);
    Parse(data, Checked(data, size));
    return size;
  }

  void ReadFailed(HRESULT hr, const ReadFault& fault) { builder_->ReadFailed(hr, fault); }

  ParseOutcome Finish() {
    ParseOutcome outcome;
    if (!Ready() || !parser_) return OutOfMemory();
    End();
    builder_->Finish(Seen());
    // A failed allocation fails the load whatever the parse made of it.
    if (builder_->OutOfMemory() || parser_->Starved() ||
        builder_->Error().code == ParserErrorCode(Code::NoMemory)) {
      return OutOfMemory();
    }
    outcome.error = builder_->Error();
    if (!builder_->Failed()) {
      outcome.tree = std::move(tree_);
      parser_->Succeeded();
    }
    return outcome;
  }

 private:
  static const unsigned char* Bytes(const char* data) { return reinterpret_cast<const unsigned char*>(data); }

  static ParseOutcome OutOfMemory() {
    ParseOutcome outcome;
    outcome.outOfMemory = true;
    outcome.error.code = E_OUTOFMEMORY;
    outcome.error.reason = u"out of memory";
    return outcome;
  }

  bool Create(bool utf16) {
    parser_.emplace(*builder_, utf16 ? libxml::Parser::Input::Utf16Text : libxml::Parser::Input::Bytes);
    if (!parser_->Ready()) {
      parser_.reset();
      return false;
    }
    builder_->Attach(&*parser_);
    // Text is shown to be UTF-16LE by a byte order mark that libxml2 reads
    // first, as in a stream: an encoding switched to beforehand would have
    // it decode only a first line of the text before parsing on.
    if (utf16) Check(parser_->Parse("\xFF\xFE", 2, false));
    return true;
  }

  // Notes whether the document holds anything but its byte order mark and
  // white space.
  void Count(const char* data, std::size_t size) {
    std::size_t skip = seen_ < head_.bomBytes ? std::min(size, head_.bomBytes - seen_) : 0;
    seen_ += size;
    if (!markup_) {
      markup_ = std::any_of(data + skip, data + size, [](char c) { return !IsWhiteSpace(c) && c != '\0'; });
    }
  }

  Content Seen() const {
    if (seen_ <= head_.bomBytes) return Content::None;
    return markup_ ? Content::Markup : Content::WhiteSpace;
  }

  static Units UnitsOf(Family family) {
    if (family == Family::Utf16LE) return Units::Utf16LE;
    return family == Family::Utf16BE ? Units::Utf16BE : Units::Bytes;
  }

  // How many of the bytes may go to libxml2: those before a bad UTF-8
  // sequence, bad UTF-16 or the attribute that passes one of the DOM's
  // limits, which the builder is then told about.
  std::size_t Checked(const char* data, std::size_t size) {
    std::size_t good = size;
    if (utf8_) {
      scan_->CountedTo(utf8_->NextLine(), utf8_->NextColumn());
      good = utf8_->Check(Bytes(data), size);
      if (utf8_->Failed()) failAfterParse_ = true;
    }
    good = scan_->Scan(Bytes(data), good);
    if (scan_->Failed()) failAfterParse_ = true;
    return good;
  }

  // The scan reads only what comes before a bad UTF-8 sequence, so its
  // fault comes first.
  void CheckFailed() {
    if (scan_->Failed()) {
      builder_->ScanFailed(scan_->Fault());
    } else if (utf8_ && utf8_->Failed()) {
      builder_->NotUtf8(*utf8_);
    }
  }

  // libxml2 misses a "]]>" in text that the end of its input splits, so no
  // piece that it is given ends in ']' while more follows.
  void Parse(const char* data, std::size_t size) {
    while (size != 0 && !Failed()) {
      std::size_t piece = std::min<std::size_t>(size, kChunkSize);
      if (piece < size) piece -= Brackets(data, piece);
      Check(parser_->Parse(data, piece, false));
      data += piece;
      size -= piece;
    }
    // What came before the fault is parsed first: a fault there comes
    // first.
    if (failAfterParse_ && !Failed()) Check(parser_->Parse(nullptr, 0, false));
    if (failAfterParse_) CheckFailed();
    // Nothing after a byte that the scan could not decode is read unseen.
    if (scan_->Blind() && !Failed()) builder_->Halted();
  }

  // libxml2 parses what it held back for more input. A document that ends
  // inside what libxml2 still waits for is not handed to libxml2's own end
  // of input, which reports the first thing it finds missing there.
  void End() {
    if (Failed()) return;
    if (utf8_ && !utf8_->End()) {
      builder_->NotUtf8(*utf8_);
      return;
    }
    if (!scan_->End()) {
      builder_->ScanFailed(scan_->Fault());
      return;
    }
    Check(parser_->Parse(nullptr, 0, false));
    if (Failed()) return;
    if (builder_->EndsEarly()) {
      builder_->Unfinished(Seen());
      return;
    }
    Check(parser_->Parse(nullptr, 0, true));
  }

  // The bytes of the ']' units that end `data`, two at most.
  std::size_t Brackets(const char* data, std::size_t size) const {
    std::size_t unit = UnitOf(head_.family);
    std::size_t count = 0;
    while (unit != 0 && count < 2 * unit && count + unit <= size && IsBracket(data + size - count - unit)) {
      count += unit;
    }
    return count;
  }

  static std::size_t UnitOf(Family family) {
    if (family == Family::Utf8) return 1;
    return family == Family::Utf16LE || family == Family::Utf16BE ? 2 : 0;
  }

  bool IsBracket(const char* unit) const {
    if (head_.family == Family::Utf16LE) return unit[0] == ']' && unit[1] == 0;
    if (head_.family == Family::Utf16BE) return unit[0] == 0 && unit[1] == ']';
    return unit[0] == ']';
  }

  // A failure that libxml2 reported through no callback, such as input that
  // its decoder rejects, still ends the load.
  void Check(bool parsed) {
    if (!parsed && !builder_->Failed()) builder_->Halted();
  }

  Ref<Tree> tree_;
  SectionLengths sections_;
  std::optional<Builder> builder_;
  std::optional<libxml::Parser> parser_;
  Head head_;
  std::optional<Utf8Check> utf8_;
  std::optional<MarkupScan> scan_;
  std::size_t seen_ = 0;
  bool markup_ = false;
  bool failAfterParse_ = false;
};

// One Read; S_OK with the number of bytes, or the failing Read's code
// (E_UNEXPECTED for one that threw).
HRESULT ReadSome(ISequentialStream* stream, char* buffer, ULONG size, ULONG* got, ReadFault& fault) {
  *got = 0;
  ULONG read = 0;
  HRESULT hr = E_UNEXPECTED;
  try {
    hr = stream->Read(buffer, size, &read);
  } catch (const std::bad_alloc&) {
    fault.noMemory = true;
    return E_OUTOFMEMORY;
  } catch (const std::exception& exception) {
    fault.threw = true;
    fault.what = exception.what();
    return E_UNEXPECTED;
  } catch (...) {
    fault.threw = true;
    return E_UNEXPECTED;
  }
  if (FAILED(hr)) return hr;
  if (read > size) return E_UNEXPECTED;
  *got = read;
  return S_OK;
}

// Reads until the buffer of kChunkSize bytes, which holds `have` already, is
// full or the stream ends.
HRESULT Fill(ISequentialStream* stream, char* buffer, ULONG* have, bool* atEnd, ReadFault& fault) {
  while (*have < kChunkSize) {
    ULONG got = 0;
    HRESULT hr = ReadSome(stream, buffer + *have, kChunkSize - *have, &got, fault);
    if (FAILED(hr)) return hr;
    if (got == 0) {
      *atEnd = true;
      break;
    }
    *have += got;
  }
  return S_OK;
}

ParseOutcome ReadThrough(ISequentialStream* stream, Session& session) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunkSize]);
  if (!buffer) return session.Finish();
  // A chunk that a failing Read cut short is not parsed. What the session
  // does not take of a chunk begins the next one.
  ULONG have = 0;
  bool atEnd = false;
  ReadFault fault;
  HRESULT hr = Fill(stream, buffer.get(), &have, &atEnd, fault);
  std::size_t taken = 0;
  if (!session.Begin(buffer.get(), FAILED(hr) ? 0 : have, &taken)) return session.Finish();
  while (SUCCEEDED(hr) && !session.Failed()) {
    taken += session.Push(buffer.get() + taken, have - taken, !atEnd);
    if (atEnd) break;
    have -= static_cast<ULONG>(taken);
    std::memmove(buffer.get(), buffer.get() + taken, have);
    taken = 0;
    hr = Fill(stream, buffer.get(), &have, &atEnd, fault);
  }
  if (FAILED(hr)) session.ReadFailed(hr, fault);
  return session.Finish();
}

// A memory stream's bytes, parsed where they are in the very chunks that
// ReadThrough would assemble from them, so that nothing of the outcome can
// differ; the stream is left where those Reads would have left it.
class InPlace final : public InPlaceReader {
 public:
  explicit InPlace(Session& session) : session_(session) {}

  ULONGLONG Read(const BYTE* data, ULONGLONG size) override {
    const char* bytes = reinterpret_cast<const char*>(data);
    ULONGLONG at = 0;
    ULONGLONG have = std::min<ULONGLONG>(size, kChunkSize);
    ULONGLONG end = have;  // as far as the Reads would have got
    std::size_t taken = 0;
    if (!session_.Begin(bytes, static_cast<std::size_t>(have), &taken)) return end;
    while (!session_.Failed()) {
      bool atEnd = have < kChunkSize;
      at += session_.Push(bytes + at, static_cast<std::size_t>(have), !atEnd);
      if (atEnd) break;
      have = std::min<ULONGLONG>(size - at, kChunkSize);
      end = at + have;
    }
    return end;
  }

 private:
  Session& session_;
};

// Holds the stream's in-place interface for one load.
class Lender {
 public:
  // A host's QueryInterface that throws offers nothing.
  explicit Lender(ISequentialStream* stream) {
    try {
      if (FAILED(stream->QueryInterface(IID_QoBytesInPlace, reinterpret_cast<void**>(&bytes_)))) bytes_ = nullptr;
    } catch (...) {
      bytes_ = nullptr;
    }
  }
  Lender(const Lender&) = delete;
  Lender& operator=(const Lender&) = delete;
  ~Lender() {
    if (bytes_ != nullptr) bytes_->Release();
  }
  BytesInPlace* get() const { return bytes_; }

 private:
  BytesInPlace* bytes_ = nullptr;
};

// The stream's bytes in place when it has them all at hand.
bool ReadInPlace(ISequentialStream* stream, Session& session) {
  Lender lender(stream);
  if (lender.get() == nullptr) return false;
  InPlace reader(session);
  return SUCCEEDED(lender.get()->ReadInPlace(reader));
}

}  // namespace

ParseOutcome ParseStream(ISequentialStream* stream, const ParseOptions& options) {
  Session session(options);
  if (!session.Ready()) return session.Finish();
  if (ReadInPlace(stream, session)) return session.Finish();
  return ReadThrough(stream, session);
}

ParseOutcome ParseText(std::u16string_view text, const ParseOptions& options) {
  static_assert(std::endian::native == std::endian::little, "BSTR text is handed over as UTF-16LE");
  Session session(options);
  bool bom = !text.empty() && text.front() == u'\xFEFF';
  if (bom) text.remove_prefix(1);
  if (!session.Ready() || !session.BeginText(bom ? sizeof(char16_t) : 0)) return session.Finish();
  session.Push(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t), false);
  return session.Finish();
}

}  // namespace qo::dom
