#include "dom_parse.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include <qo_bytes.h>
#include <qo_bytes_in_place.h>

#include "dom_builder.h"
#include "dom_decode.h"
#include "dom_libxml.h"
#include "dom_reason.h"
#include "dom_scan.h"
#include "dom_utf8_check.h"

namespace qo::dom {
namespace {

using libxml::Code;

// The parser is always fed pieces of this size, however many bytes each
// Read returns: libxml2's push parser answers some faults differently at
// different piece boundaries, and a load must not depend on the host's
// stream.
constexpr ULONG kChunkSize = 64 * 1024;


// libxml2's words for what it refused in a declaration before it read on
// in the encoding named there: the DOM words them as it words libxml2's.
constexpr char kLabelledUtf16[] = "Document labelled UTF-16 but has UTF-8 content";
constexpr char kUnsupported[] = "Unsupported encoding";

// What the name that a declaration gives makes of the rest of a document
// whose first bytes are ASCII.
enum class Decision { ReadOn, Decode, Refused, Decline };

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
  // encoding family; the chunk is left for Push. UTF-8 goes to libxml2 as
  // it stands, and libxml2 skips its byte order mark; anything else is
  // decoded first, so libxml2 is told that it reads UTF-8.
  bool Begin(const char* data, std::size_t size, std::size_t* taken) {
    head_ = ReadHead(Bytes(data), size);
    builder_->SetEncoding(EncodingName(head_, nullptr));
    *taken = 0;
    if (!Create(Parser::Input::Bytes)) return false;
    std::string unread = UnreadFamily(head_);
    if (!unread.empty()) {
      builder_->Refuse(ParserErrorCode(Code::UnsupportedEncoding), unread, 1, 1);
      return true;
    }
    reader_.emplace();
    if (head_.family != Family::Utf8) {
      scan_.emplace(0, sections_);
      StartDecoding(std::string(head_.label), head_.bomBytes);
      return true;
    }
    scan_.emplace(head_.bomBytes, sections_);
    utf8_.emplace(head_.bomBytes);
    if (!head_.bom) parser_->AssumeUtf8();
    return true;
  }

  // Starts on UTF-16LE text, whatever encoding it declares; its first
  // unit stands at `start`.
  bool BeginText(std::uint64_t start) {
    head_.family = Family::Utf16LE;
    builder_->SetEncoding("UTF-16");
    if (!Create(Parser::Input::Utf16Text)) return false;
    scan_.emplace(0, sections_);
    StartDecoding("UTF-16LE", start);
    return true;
  }

  // Parses the next bytes of the document; when `more` follow, the ']'
  // bytes at their end are left for the next call. The number taken.
  std::size_t Push(const char* data, std::size_t size, bool more) {
    if (Failed()) return size;
    if (transcoder_) {
      PushDecoded(data, size, more);
      return size;
    }
    std::size_t full = size;
    if (more) size -= Brackets(data, size);
    std::size_t plain = Declared(data, size);
    bool decided = plain < size || (reader_ && reader_->Decided());
    Decision decision = decided ? Decide() : Decision::ReadOn;
    if (decision == Decision::Refused) return full;
    PushPlain(data, decision == Decision::ReadOn ? size : plain);
    if (decision == Decision::ReadOn) return size;
    if (decision == Decision::Decline) {
      Decline();
    } else if (!Failed()) {
      SwitchTo(data + plain, full - plain, more);
    }
    return full;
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
  using Parser = libxml::Parser;

  static const unsigned char* Bytes(const char* data) { return reinterpret_cast<const unsigned char*>(data); }

  static ParseOutcome OutOfMemory() {
    ParseOutcome outcome;
    outcome.outOfMemory = true;
    outcome.error.code = E_OUTOFMEMORY;
    outcome.error.reason = u"out of memory";
    return outcome;
  }

  bool Create(Parser::Input input) {
    parser_.emplace(*builder_, input);
    if (!parser_->Ready()) {
      parser_.reset();
      return false;
    }
    builder_->Attach(&*parser_);
    return true;
  }

  // The document goes on in `encoding` from the stream's byte `at` on.
  void StartDecoding(const std::string& encoding, std::uint64_t at) {
    try {
      transcoder_ = Transcoder::Open(encoding, at);
    } catch (const std::bad_alloc&) {
      builder_->NoMemory();
      return;
    }
    if (!transcoder_) {
      builder_->Refuse(ParserErrorCode(Code::UnsupportedEncoding), "the encoding " + encoding + " is not supported", 1, 1);
      return;
    }
    parser_->AssumeUtf8();
  }

  // How many of the bytes come before the document goes on in the encoding
  // that its declaration names: all of them until the declaration is read.
  std::size_t Declared(const char* data, std::size_t size) {
    if (!reader_) return size;
    std::size_t skip = BomIn(size);
    std::size_t read = skip + reader_->Read(Bytes(data) + skip, size - skip);
    return reader_->Decided() && reader_->Named() ? read : size;
  }

  // The bytes of the byte order mark among the next `size` of the stream.
  std::size_t BomIn(std::size_t size) const {
    return offset_ < head_.bomBytes ? std::min<std::size_t>(size, head_.bomBytes - offset_) : 0;
  }

  // A byte order mark that the name contradicts refuses the document before
  // libxml2 reads any of it, as it did when libxml2 switched.
  Decision Decide() {
    DeclarationReader reader = std::move(*reader_);
    reader_.reset();
    if (!reader.Named()) return Decision::ReadOn;
    name_ = reader.Name();
    builder_->SetEncoding(EncodingName(head_, &name_));
    std::string conflict = BomConflict(head_, name_);
    if (!conflict.empty()) {
      builder_->Refuse(ParserErrorCode(Code::InvalidEncoding), conflict, reader.NameLine(), reader.NameColumn());
      return Decision::Refused;
    }
    if (head_.family != Family::Utf8 || NamesUtf8(name_)) return Decision::ReadOn;
    return DecideSwitch(reader);
  }

  // A document whose first bytes are ASCII goes on in the named encoding,
  // unless libxml2 would have refused the name.
  Decision DecideSwitch(const DeclarationReader& reader) {
    declined_ = {reader.AfterLine(), reader.AfterColumn(), reader.After() + head_.bomBytes};
    if (NamesUtf16(name_)) return Declining(Code::InvalidEncoding, kLabelledUtf16);
    if (!reader.NameCut()) {
      try {
        transcoder_ = Transcoder::Open(name_, declined_.offset);
      } catch (const std::bad_alloc&) {
        builder_->NoMemory();
        return Decision::Refused;
      }
    }
    return transcoder_ ? Decision::Decode : Declining(Code::UnsupportedEncoding, kUnsupported);
  }

  Decision Declining(Code code, const char* message) {
    declined_.code = code;
    declined_.message = message;
    return Decision::Decline;
  }

  // libxml2 refused the name as it read it, after anything else wrong in
  // the declaration before it: it is shown the declaration closed there.
  void Decline() {
    if (Failed()) return;
    Check(parser_->Parse("?>", 2, false));
    libxml::Fault fault;
    fault.code = static_cast<int>(declined_.code);
    fault.message = declined_.message;
    fault.str1 = name_.c_str();
    fault.line = declined_.line;
    fault.column = declined_.column;
    builder_->Declined(fault, declined_.offset);
  }

  // From the end of the name on, the scan counts lines and columns itself.
  void SwitchTo(const char* data, std::size_t size, bool more) {
    scan_->MoveTo(utf8_->Next());
    utf8_.reset();
    PushDecoded(data, size, more);
  }

  void PushPlain(const char* data, std::size_t size) {
    Count(data, size, BomIn(size));
    offset_ += size;
    Parse(data, Checked(data, size));
  }

  // Decoded bytes wait in `decoded_` for their scan and parse; the ']'
  // bytes at their end wait for more.
  void PushDecoded(const char* data, std::size_t size, bool more) {
    std::size_t skip = BomIn(size);
    offset_ += size;
    std::size_t fresh = decoded_.size();
    try {
      transcoder_->Add(Bytes(data) + skip, size - skip, decoded_);
    } catch (const std::bad_alloc&) {
      builder_->NoMemory();
      return;
    }
    if (reader_ && !ReadDecodedDeclaration(fresh)) return;
    std::size_t ready = decoded_.size();
    if (more && !transcoder_->Failed()) ready -= Brackets(decoded_.data(), ready);
    Count(decoded_.data(), ready, 0);
    Parse(decoded_.data(), Checked(decoded_.data(), ready));
    decoded_.erase(0, ready);
  }

  // UTF-16 is read by its byte order mark or first characters whatever its
  // declaration names; a name that contradicts them refuses it. False then.
  bool ReadDecodedDeclaration(std::size_t fresh) {
    reader_->Read(Bytes(decoded_.data()) + fresh, decoded_.size() - fresh);
    if (!reader_->Decided()) return true;
    return Decide() != Decision::Refused;
  }

  // Notes whether the document holds anything but its byte order mark and
  // white space.
  void Count(const char* data, std::size_t size, std::size_t skip) {
    if (size > skip) content_ = true;
    if (!markup_) {
      markup_ = std::any_of(data + skip, data + size, [](char c) { return !IsXmlBlank(c) && c != '\0'; });
    }
  }

  Content Seen() const {
    if (!content_) return Content::None;
    return markup_ ? Content::Markup : Content::WhiteSpace;
  }

  // How many of the bytes may go to libxml2: those before a bad UTF-8
  // sequence or the attribute that passes one of the DOM's limits, which
  // the builder is then told about; a fault of the decoding comes after
  // all that was decoded.
  std::size_t Checked(const char* data, std::size_t size) {
    std::size_t good = size;
    if (utf8_) {
      Position start = utf8_->Next();
      good = utf8_->Check(Bytes(data), size);
      if (utf8_->Failed()) {
        failAfterParse_ = true;
        scan_->MoveTo(start);
      } else {
        scan_->Counted(start, utf8_->Next());
      }
    }
    good = scan_->Scan(Bytes(data), good);
    if (scan_->Failed() || (transcoder_ && transcoder_->Failed())) failAfterParse_ = true;
    return good;
  }

  // The scan reads only what comes before a bad UTF-8 sequence, so its
  // fault comes first; the decoding's stands where the scan stopped.
  void CheckFailed() {
    if (scan_->Failed()) {
      builder_->ScanFailed(scan_->Fault());
    } else if (utf8_ && utf8_->Failed()) {
      builder_->NotUtf8(*utf8_);
    } else if (transcoder_ && transcoder_->Failed()) {
      builder_->Undecoded(transcoder_->Fault(), scan_->Line(), scan_->Column());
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
    if (transcoder_) {
      transcoder_->End();
      if (transcoder_->Failed()) {
        CheckFailed();
        return;
      }
    }
    Check(parser_->Parse(nullptr, 0, false));
    if (Failed()) return;
    if (builder_->EndsEarly()) {
      builder_->Unfinished(Seen());
      return;
    }
    Check(parser_->Parse(nullptr, 0, true));
  }

  // The ']' bytes that end `data`, two at most.
  static std::size_t Brackets(const char* data, std::size_t size) {
    std::size_t count = 0;
    while (count < 2 && count < size && data[size - count - 1] == ']') ++count;
    return count;
  }

  // A failure that libxml2 reported through no callback, such as input that
  // its decoder rejects, still ends the load.
  void Check(bool parsed) {
    if (!parsed && !builder_->Failed()) builder_->Halted();
  }

  // Where and why libxml2 would have refused the declared name.
  struct Declined {
    long line = 1;
    long column = 1;
    std::uint64_t offset = 0;
    Code code = Code::UnsupportedEncoding;
    const char* message = "";
  };

  Ref<Tree> tree_;
  SectionLengths sections_;
  std::optional<Builder> builder_;
  std::optional<Parser> parser_;
  Head head_;
  std::optional<DeclarationReader> reader_;  // until the declaration is read
  std::string name_;                         // the encoding it names
  Declined declined_;
  std::unique_ptr<Transcoder> transcoder_;
  std::string decoded_;
  std::optional<Utf8Check> utf8_;
  std::optional<MarkupScan> scan_;
  std::uint64_t offset_ = 0;  // of the next byte of the stream
  bool content_ = false;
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
  if (read > size) {
    fault.asked = size;
    fault.answered = read;
    return E_UNEXPECTED;
  }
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
