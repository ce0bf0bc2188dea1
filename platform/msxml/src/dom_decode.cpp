#include "dom_decode.h"

#include <new>

#include <qo_bytes.h>

namespace qo::dom {
namespace {

constexpr char kOpening[] = "<?xml";
constexpr std::size_t kOpeningLength = sizeof(kOpening) - 1;
constexpr char kKeyword[] = "encoding";
constexpr std::size_t kKeywordLength = sizeof(kKeyword) - 1;
// No encoding's name comes near this; a longer one is kept cut short.
constexpr std::size_t kLongestEncodingName = 1024;

bool IsHigh(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// --- The declaration ---

std::size_t DeclarationReader::Read(const unsigned char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (Decided()) return i;
    Step(data[i]);
  }
  return size;
}

// Only ASCII may stand in a declaration that names an encoding; libxml2
// refuses whatever else there as it reads it. "?>" ends the declaration
// wherever it stands, as libxml2 finds the end before it parses.
void DeclarationReader::Step(unsigned char c) {
  ++read_;
  bool ends = question_ && c == '>';
  question_ = c == '?';
  if (c == 0 || c >= 0x80 || ends) {
    state_ = State::Done;
  } else if (state_ == State::Start) {
    Start(c);
  } else if (state_ == State::Body) {
    Body(c);
  } else if (state_ == State::Keyword) {
    Keyword(c);
  } else {
    Quoted(c);
  }
  at_.Step(c);
}

void DeclarationReader::Start(unsigned char c) {
  if (matched_ == kOpeningLength) {
    state_ = IsXmlBlank(c) ? State::Body : State::Done;
    matched_ = 0;
    blankBefore_ = true;
    return;
  }
  if (c != static_cast<unsigned char>(kOpening[matched_])) {
    state_ = State::Done;
    return;
  }
  ++matched_;
}

// The first "encoding" in the declaration is its pseudo-attribute, or the
// declaration names none.
void DeclarationReader::Body(unsigned char c) {
  if (c == static_cast<unsigned char>(kKeyword[0])) {
    state_ = State::Keyword;
    matched_ = 1;
    blankAtKeyword_ = blankBefore_;
  }
  blankBefore_ = IsXmlBlank(c);
}

void DeclarationReader::Keyword(unsigned char c) {
  if (c != static_cast<unsigned char>(kKeyword[matched_])) {
    state_ = State::Body;
    matched_ = 0;
    blankBefore_ = false;
    Body(c);
    return;
  }
  if (++matched_ == kKeywordLength) state_ = blankAtKeyword_ ? State::BeforeEquals : State::Done;
}

// encoding S? '=' S? quote name quote.
void DeclarationReader::Quoted(unsigned char c) {
  if (state_ == State::Name) {
    if (c == quote_) {
      named_ = true;
      state_ = State::Done;
    } else if (name_.size() < kLongestEncodingName) {
      name_ += static_cast<char>(c);
    } else {
      cut_ = true;
    }
    return;
  }
  if (IsXmlBlank(c)) return;
  if (state_ == State::BeforeEquals) {
    state_ = c == '=' ? State::BeforeQuote : State::Done;
    return;
  }
  if (c != '"' && c != '\'') {
    state_ = State::Done;
    return;
  }
  quote_ = c;
  state_ = State::Name;
  nameAt_ = {at_.line, at_.column + 1};
}

// --- Decoding ---

// Whatever name found it, libxml2's UTF-16 handler lets lone surrogates
// through: its units are checked first.
std::unique_ptr<Transcoder> Transcoder::Open(const std::string& encoding, std::uint64_t at) {
  std::unique_ptr<libxml::Decoder> decoder = libxml::Decoder::Open(encoding.c_str());
  if (decoder == nullptr) return nullptr;
  bool little = decoder->Name() == "UTF-16LE";
  bool utf16 = little || decoder->Name() == "UTF-16BE";
  std::unique_ptr<Transcoder> transcoder(new Transcoder(std::move(decoder), at));
  transcoder->utf16_ = utf16;
  transcoder->little_ = little;
  return transcoder;
}

void Transcoder::Add(const unsigned char* data, std::size_t size, std::string& out) {
  if (Failed()) return;
  std::size_t good = utf16_ ? Utf16Checked(data, size) : size;
  if (good == 0) return;
  decoder_->Add(data, good);
  at_ += good;
  Decode(out);
}

// The decoder keeps what ends inside a sequence for the next bytes.
void Transcoder::Decode(std::string& out) {
  while (decoder_->Pending() > 0) {
    std::size_t before = decoder_->Pending();
    bool good = decoder_->Decode();
    std::string_view decoded = decoder_->Output();
    out.append(decoded.data(), decoded.size());
    decoder_->ClearOutput();
    if (!good) {
      Fail(DecodeFault::Kind::Undecodable, 0, at_ - decoder_->Pending());
      return;
    }
    if (decoder_->Pending() == before) return;
  }
}

void Transcoder::End() {
  if (Failed()) return;
  if (haveByte_) {
    Fail(DecodeFault::Kind::HalfUnit, byte_, at_ - 1);
  } else if (haveHigh_) {
    Fail(DecodeFault::Kind::LoneSurrogate, high_, highAt_);
  } else if (decoder_->Pending() > 0) {
    Fail(DecodeFault::Kind::Undecodable, 0, at_ - decoder_->Pending());
  }
}

void Transcoder::Fail(DecodeFault::Kind kind, unsigned unit, std::uint64_t offset) {
  fault_.kind = kind;
  fault_.unit = unit;
  fault_.offset = offset;
}

// The bytes before the first unit that is not well-formed UTF-16; a unit
// or a surrogate pair may begin in one piece and end in the next.
std::size_t Transcoder::Utf16Checked(const unsigned char* data, std::size_t size) {
  std::uint64_t start = at_;
  std::size_t i = 0;
  auto unit = [&](unsigned value, std::uint64_t offset) {
    if (haveHigh_) {
      haveHigh_ = false;
      if (IsLow(value)) return true;
      Fail(DecodeFault::Kind::LoneSurrogate, high_, highAt_);
      return false;
    }
    if (IsLow(value)) {
      Fail(DecodeFault::Kind::LoneSurrogate, value, offset);
      return false;
    }
    if (IsHigh(value)) {
      haveHigh_ = true;
      high_ = value;
      highAt_ = offset;
    }
    return true;
  };
  bool good = true;
  if (haveByte_ && size != 0) {
    haveByte_ = false;
    good = unit(little_ ? byte_ | data[0] << 8 : byte_ << 8 | data[0], start - 1);
    i = 1;
  }
  for (; good && i + 1 < size; i += 2) {
    unsigned value = UnitAt(data + i);
    // Most units are no surrogates and need no more than this test.
    if (!haveHigh_ && (value & 0xF800) != 0xD800) continue;
    good = unit(value, start + i);
  }
  if (!good) return fault_.offset > start ? static_cast<std::size_t>(fault_.offset - start) : 0;
  if (i < size) {
    haveByte_ = true;
    byte_ = data[i];
  }
  return size;
}

}  // namespace qo::dom
