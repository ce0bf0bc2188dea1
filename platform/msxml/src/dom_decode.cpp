#include "dom_decode.h"

#include <algorithm>
#include <new>

#include <qo_bytes.h>
#include <qo_utf.h>

#include "dom_reason.h"

namespace qo::dom {
namespace {

constexpr char kOpening[] = "<?xml";
constexpr std::size_t kOpeningLength = sizeof(kOpening) - 1;
constexpr char kKeyword[] = "encoding";
constexpr std::size_t kKeywordLength = sizeof(kKeyword) - 1;
// No encoding's name comes near this; a longer one is kept cut short.
constexpr std::size_t kLongestEncodingName = 1024;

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
      if (IsLowSurrogate(value)) return true;
      Fail(DecodeFault::Kind::LoneSurrogate, high_, highAt_);
      return false;
    }
    if (IsLowSurrogate(value)) {
      Fail(DecodeFault::Kind::LoneSurrogate, value, offset);
      return false;
    }
    if (IsHighSurrogate(value)) {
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

// --- The first bytes ---

namespace {

struct Mark {
  std::string_view bytes;
  Family family;
  bool bom;
  std::string_view label;
  bool unmarked = false;  // UTF-16 that lacks its byte order mark
};

// All of a literal's bytes, NULs included.
template <std::size_t N>
constexpr std::string_view Bytes(const char (&text)[N]) {
  return {text, N - 1};
}

// Byte order marks, then the signatures of "<?" in the encodings that
// libxml2 tells apart without one, then the first characters of UTF-16
// that has neither a byte order mark nor a declaration, which XML does not
// allow, in either byte order alike.
constexpr Mark kMarks[] = {
    {"\xEF\xBB\xBF", Family::Utf8, true, "UTF-8"},
    {Bytes("\xFF\xFE\0\0"), Family::Other, true, "UCS-4LE"},
    {"\xFF\xFE", Family::Utf16LE, true, "UTF-16LE"},
    {"\xFE\xFF", Family::Utf16BE, true, "UTF-16BE"},
    {Bytes("\0\0\xFE\xFF"), Family::Other, true, "UCS-4BE"},
    {Bytes("\0\0\0<"), Family::Other, false, "UCS-4BE"},
    {Bytes("<\0\0\0"), Family::Other, false, "UCS-4LE"},
    {Bytes("\0\0<\0"), Family::Other, false, "UCS-4 (2143)"},
    {Bytes("\0<\0\0"), Family::Other, false, "UCS-4 (3412)"},
    {Bytes("<\0?\0"), Family::Utf16LE, false, "UTF-16LE"},
    {Bytes("\0<\0?"), Family::Utf16BE, false, "UTF-16BE"},
    {"\x4C\x6F\xA7\x94", Family::Other, false, "EBCDIC"},
    {Bytes("<\0"), Family::Other, false, "UTF-16LE", true},
    {Bytes(" \0"), Family::Other, false, "UTF-16LE", true},
    {Bytes("\t\0"), Family::Other, false, "UTF-16LE", true},
    {Bytes("\n\0"), Family::Other, false, "UTF-16LE", true},
    {Bytes("\r\0"), Family::Other, false, "UTF-16LE", true},
    {Bytes("\0<"), Family::Other, false, "UTF-16BE", true},
    {Bytes("\0 "), Family::Other, false, "UTF-16BE", true},
    {Bytes("\0\t"), Family::Other, false, "UTF-16BE", true},
    {Bytes("\0\n"), Family::Other, false, "UTF-16BE", true},
    {Bytes("\0\r"), Family::Other, false, "UTF-16BE", true},
};

// The declared names that agree with each byte order mark, compared
// ignoring case. A UTF-16 document declared as UTF-8 is read by its mark,
// as libxml2 and the platform's parser both read it; any other name would
// switch libxml2 to another decoder inside the document.
struct BomNames {
  Family family;
  std::string_view label;
  std::string_view names[5];
};

constexpr BomNames kBomNames[] = {
    {Family::Utf8, "UTF-8", {}},  // any spelling of UTF-8: NamesUtf8
    {Family::Utf16LE, "UTF-16LE", {"UTF-16", "UTF16", "UTF-16LE", "UTF-8", "UTF8"}},
    {Family::Utf16BE, "UTF-16BE", {"UTF-16", "UTF16", "UTF-16BE", "UTF-8", "UTF8"}},
};

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
           return upper(x) == upper(y);
         });
}

// Every mark is two bytes or more, and nearly every document begins with
// two bytes that begin none: those are compared before a call of memcmp.
bool Begins(std::string_view bytes, std::string_view mark) {
  return bytes.size() >= mark.size() && bytes[0] == mark[0] && bytes[1] == mark[1] &&
         bytes.substr(0, mark.size()) == mark;
}

}  // namespace

// UTF-8 under any of the spellings that libxml2 or iconv take for it.
bool NamesUtf8(std::string_view name) {
  std::string bare;
  for (char c : name) {
    if (c != '-' && c != '_') bare += c;
  }
  return SameName(bare, "UTF8");
}

bool NamesUtf16(std::string_view name) { return SameName(name, "UTF-16") || SameName(name, "UTF16"); }

Head ReadHead(const unsigned char* data, std::size_t size) {
  Head head;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const Mark& mark : kMarks) {
    if (!Begins(bytes, mark.bytes)) continue;
    head.family = mark.family;
    head.bom = mark.bom;
    head.bomBytes = mark.bom ? mark.bytes.size() : 0;
    head.label = mark.label;
    head.unmarked = mark.unmarked;
    break;
  }
  return head;
}

// Without a byte order mark UTF-16 is told by its first characters, and
// another encoding declared would have switched libxml2 to it all the same.
std::string BomConflict(const Head& head, std::string_view declared) {
  if (!head.bom && head.family == Family::Utf8) return {};
  if (head.family == Family::Utf8 && NamesUtf8(declared)) return {};
  for (const BomNames& entry : kBomNames) {
    if (entry.family != head.family) continue;
    for (std::string_view name : entry.names) {
      if (!name.empty() && SameName(name, declared)) return {};
    }
    std::string shown = head.bom ? "the byte order mark says " : "the document begins in ";
    return OneLine(shown + std::string(entry.label) + ", but the XML declaration names the encoding '" +
                   Quoted(declared) + "'");
  }
  return {};
}

// The markup is read ahead of libxml2 in UTF-8, to which nothing here turns
// these families.
std::string UnreadFamily(const Head& head) {
  if (head.family != Family::Other) return {};
  if (head.unmarked) {
    return "the document begins in " + std::string(head.label) +
           " without the byte order mark or XML declaration that UTF-16 must begin with";
  }
  return "the encoding " + std::string(head.label) + " that the document's first bytes show is not supported";
}

std::string EncodingName(const Head& head, const std::string* declared) {
  if (declared != nullptr) return Quoted(*declared);
  for (const BomNames& entry : kBomNames) {
    if (entry.family == head.family) return std::string(entry.label);
  }
  return "its encoding";
}

}  // namespace qo::dom
