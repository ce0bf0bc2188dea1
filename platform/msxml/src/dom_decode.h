// The one decision on a document's encoding, and the one decoder behind it.
// The first bytes tell the family (a byte order mark, or the shape of
// "<?" in UTF-16 or UCS-4).
// The byte order mark and the whole XML declaration, however long, settle
// the encoding; a document in any encoding but UTF-8 is turned into UTF-8
// by libxml2's own handler for it, and the markup scan and libxml2 (told
// not to switch again) both read those bytes. UTF-8 is read as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dom_cursor.h"
#include "dom_libxml.h"

namespace qo::dom {

// The encoding families that the first bytes of a document can show.
enum class Family { Utf8, Utf16LE, Utf16BE, Other };

// What the first bytes of a document say: its byte order mark, or the
// family that its first characters show.
struct Head {
  std::size_t bomBytes = 0;
  bool bom = false;
  Family family = Family::Utf8;
  std::string_view label;  // the family's name, as its first bytes show it
  bool unmarked = false;   // UTF-16 without a byte order mark or declaration
};

Head ReadHead(const unsigned char* data, std::size_t size);
// The reason why the byte order mark, or the UTF-16 that the first bytes
// show, and the encoding that the declaration names disagree, or empty
// when they do not.
std::string BomConflict(const Head& head, std::string_view declared);
// The reason why the family that the first bytes show is not read (UCS-4,
// EBCDIC, UTF-16 without its mark), or empty when it is.
std::string UnreadFamily(const Head& head);
// UTF-8, and UTF-16 named without its byte order, under the names that
// libxml2 takes for them.
bool NamesUtf8(std::string_view name);
bool NamesUtf16(std::string_view name);
// The name of the encoding that the document is read in: as declared, or
// as its first bytes show it.
std::string EncodingName(const Head& head, const std::string* declared);

// Follows the XML declaration character by character, as it comes, to the
// encoding that it names: the characters read as ASCII bytes (UTF-8, or
// what a UTF-16 document decodes to), nothing of them kept but the name.
class DeclarationReader {
 public:
  // Reads the next bytes; answers how many it took before it was decided,
  // the closing quote of the name included: `size` while it reads on.
  std::size_t Read(const unsigned char* data, std::size_t size);
  bool Decided() const { return state_ == State::Done; }
  // The declaration names an encoding: the name, as written.
  bool Named() const { return named_; }
  const std::string& Name() const { return name_; }
  // The name was longer than any encoding's, and is kept cut short.
  bool NameCut() const { return cut_; }
  // Where the name begins, and the character after its closing quote.
  long NameLine() const { return nameAt_.line; }
  long NameColumn() const { return nameAt_.column; }
  long AfterLine() const { return at_.line; }
  long AfterColumn() const { return at_.column; }
  // The bytes read up to the character after the closing quote.
  std::uint64_t After() const { return read_; }

 private:
  enum class State : unsigned char { Start, Body, Keyword, BeforeEquals, BeforeQuote, Name, Done };

  void Step(unsigned char c);
  void Start(unsigned char c);
  void Body(unsigned char c);
  void Keyword(unsigned char c);
  void Quoted(unsigned char c);

  State state_ = State::Start;
  std::size_t matched_ = 0;  // of "<?xml " or of "encoding"
  bool blankBefore_ = false;
  bool blankAtKeyword_ = false;
  bool question_ = false;  // the last character was '?'
  unsigned char quote_ = 0;
  bool named_ = false;
  bool cut_ = false;
  std::string name_;
  Position nameAt_;
  Position at_;  // of the next character
  std::uint64_t read_ = 0;
};

// What went wrong in the bytes given to a Transcoder.
struct DecodeFault {
  enum class Kind { None, Undecodable, LoneSurrogate, HalfUnit };
  Kind kind = Kind::None;
  unsigned unit = 0;         // a lone surrogate, or the last byte
  std::uint64_t offset = 0;  // in the stream
};

// A document's bytes in its encoding, to UTF-8 through libxml2's handler.
// UTF-16 is checked unit by unit on the way in, as libxml2's handler lets
// lone surrogates through: only well-formed units reach it.
class Transcoder {
 public:
  // Null when libxml2 has no handler for `encoding`. `at` is the offset in
  // the stream of the first byte to come. Throws std::bad_alloc.
  static std::unique_ptr<Transcoder> Open(const std::string& encoding, std::uint64_t at);

  // Decodes the next bytes, appending to `out`, up to the first fault.
  // Throws std::bad_alloc.
  void Add(const unsigned char* data, std::size_t size, std::string& out);
  // At the end of the stream: a sequence left unfinished is a fault.
  void End();
  bool Failed() const { return fault_.kind != DecodeFault::Kind::None; }
  const DecodeFault& Fault() const { return fault_; }

 private:
  explicit Transcoder(std::unique_ptr<libxml::Decoder> decoder, std::uint64_t at)
      : decoder_(std::move(decoder)), at_(at) {}
  std::size_t Utf16Checked(const unsigned char* data, std::size_t size);
  unsigned UnitAt(const unsigned char* p) const { return little_ ? p[0] | p[1] << 8 : p[0] << 8 | p[1]; }
  void Fail(DecodeFault::Kind kind, unsigned unit, std::uint64_t offset);
  void Decode(std::string& out);

  std::unique_ptr<libxml::Decoder> decoder_;
  std::uint64_t at_;  // of the next byte
  bool utf16_ = false;
  bool little_ = true;
  // A byte of a unit to come, and a high surrogate waiting for its low one.
  bool haveByte_ = false;
  unsigned char byte_ = 0;
  bool haveHigh_ = false;
  unsigned high_ = 0;
  std::uint64_t highAt_ = 0;
  DecodeFault fault_;
};

}  // namespace qo::dom
