// Any bytes, read through a host's stream that hands them out whole, one
// byte a Read, and in odd sizes taken from the input; from the platform's
// memory stream, whose bytes the DOM parses in place; and, when the input is
// well-formed UTF-8 naming no other encoding, once more as UTF-16LE (see
// utf16_copy.h). Every way of reading must give the same load answer, parse
// error, tree and records (ticket, capabilities, custom printer only), and
// leave no reference, COM object or BSTR behind.
//
// Nor may what was read before change it: each input is also read on a
// thread of its own, which no document touched before, and that must agree
// with its reads after the previous input of the run and after one of a
// few predecessors, such as one that leaves the thread's parser as full as
// it is kept.
//
// The UTF-16 copy is a different byte sequence, so where its reason names an
// encoding or a byte offset ("not valid in 'UTF16'", "bad byte ... at offset
// N") only the load's answer and the error code must agree; otherwise the
// reason, line and column must too. Its file position counts bytes and is
// never compared.
#include <qo_utf8.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fuzz_support.h"
#include "load_outcome.h"
#include "pattern_stream.h"
#include "record_equal.h"
#include "utf16_copy.h"

namespace {

using qo_fuzz::Fail;

struct Reading {
  qo_fuzz::LoadOutcome outcome;
  std::unique_ptr<PrintTicketData> ticket;
  std::unique_ptr<PrintCapabilitiesData> caps;
  std::unique_ptr<PrintCapabilitiesData> custom;
};

// Sizes around the DOM's and libxml2's own buffers and a few small odd ones;
// the input's hash picks three to six of them.
constexpr ULONG kOddSizes[] = {2, 3, 5, 7, 13, 64, 255, 4093, 4096, 4097, 65535, 65536, 65537, 1 << 20};

std::uint64_t Hash(const std::uint8_t* data, std::size_t size) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  return hash;
}

std::vector<ULONG> OddPattern(const std::uint8_t* data, std::size_t size) {
  std::uint64_t hash = Hash(data, size);
  std::vector<ULONG> pattern;
  for (std::size_t count = 3 + hash % 4; pattern.size() < count;) {
    hash = hash / 4 * 6364136223846793005ull + 1442695040888963407ull;
    pattern.push_back(kOddSizes[(hash >> 33) % std::size(kOddSizes)]);
  }
  return pattern;
}

template <class Record>
std::unique_ptr<Record> Checked(Record* record) {
  if (record == nullptr) Fail("an entry point gave no record");
  return std::unique_ptr<Record>(record);
}

Reading ReadFrom(IStream* stream) {
  qo_fuzz::Baseline baseline(stream);
  Reading reading;
  try {
    reading.outcome = qo_fuzz::LoadOutcomeOf(stream);
    reading.ticket = Checked(getPrintTicket(stream));
    reading.caps = Checked(getPrintCapabilities(stream, false));
    reading.custom = Checked(getPrintCapabilities(stream, true));
  } catch (...) {
    Fail("an exception left a read although no platform call failed");
  }
  baseline.Check();
  return reading;
}

Reading Read(const std::uint8_t* data, std::size_t size, std::vector<ULONG> pattern) {
  IStreamPtr stream;
  stream.Attach(new qo_fuzz::PatternStream(data, size, std::move(pattern)));
  return ReadFrom(stream);
}

Reading ReadMemory(const std::uint8_t* data, std::size_t size) {
  return ReadFrom(qo_fuzz::StreamOf(data, size));
}

// The input read whole on a new thread: alone, as nothing was read there
// before.
Reading ReadAlone(const std::uint8_t* data, std::size_t size) {
  Reading reading;
  std::thread([&] {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) Fail("CoInitializeEx");
    reading = Read(data, size, {});
    CoUninitialize();
  }).join();
  return reading;
}

std::string Ticket(const std::string& children) {
  return "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/"
         "printschemaframework\" version=\"1\">" + children + "</psf:PrintTicket>";
}

// Nearly as many distinct names, and name bytes, as a thread's parser may
// hold and still be kept.
std::string ManyNames() {
  std::string children;
  for (int i = 0; i < 4000; ++i) children += "<n" + std::to_string(i) + std::string(40, 'x') + "/>";
  return Ticket(children);
}

// A UTF-16 document that declares another encoding, which the kept parser
// is then told to switch from.
std::string Utf16Declaring8859() {
  std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + Ticket("<a>\xE9</a>");
  std::string bytes = "\xFF\xFE";
  for (char c : text) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

const std::vector<std::string>& Predecessors() {
  static const std::vector<std::string> predecessors = {ManyNames(), Utf16Declaring8859(),
                                                        Ticket("<psf:Feature name=\"a\">")};
  return predecessors;
}

// One load of `bytes` on this thread, which is all that leaves anything
// there for the next.
void ReadBefore(const std::string& bytes) {
  IStreamPtr stream = qo_fuzz::StreamOf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  qo_fuzz::LoadOutcomeOf(stream);
}

std::string Utf8(const std::u16string& text) {
  return QoUtf8FromCString(CStringW(reinterpret_cast<const WCHAR*>(text.data()), static_cast<int>(text.size())));
}

[[noreturn]] void Differ(const char* leg, const char* what, const Reading& a, const Reading& b) {
  auto say = [](const char* name, const qo_fuzz::LoadOutcome& o) {
    std::fprintf(stderr, "  %s: hr 0x%08x loaded %d code 0x%08x at %ld:%ld (byte %ld): %s\n", name,
                 static_cast<unsigned>(o.hr), o.loaded, static_cast<unsigned>(o.code),
                 static_cast<long>(o.line), static_cast<long>(o.linepos), static_cast<long>(o.filepos),
                 Utf8(o.reason).c_str());
  };
  std::fprintf(stderr, "read %s differs from whole reads in %s\n", leg, what);
  say("whole", a.outcome);
  say(leg, b.outcome);
  Fail("the outcome depends on how the stream is read, or on what was read before");
}

bool NamesEncodingOrOffset(const std::u16string& reason) {
  for (std::u16string_view word : {u"encoding", u"UTF", u"offset"}) {
    if (reason.find(word) != std::u16string::npos) return true;
  }
  return false;
}

// The first part of the outcome that differs, or null.
const char* OutcomeDiff(const qo_fuzz::LoadOutcome& a, const qo_fuzz::LoadOutcome& b, bool sameBytes) {
  if (a.hr != b.hr || a.loaded != b.loaded) return "the load's answer";
  if (a.code != b.code) return "the error code";
  if (a.tree != b.tree) return "the tree";
  if (!sameBytes && (NamesEncodingOrOffset(a.reason) || NamesEncodingOrOffset(b.reason))) return nullptr;
  if (a.reason != b.reason) return "the reason";
  if (a.line != b.line || a.linepos != b.linepos) return "the error's line or column";
  if (sameBytes && a.filepos != b.filepos) return "the error's file position";
  return nullptr;
}

void Compare(const char* leg, const Reading& a, const Reading& b, bool sameBytes) {
  if (const char* what = OutcomeDiff(a.outcome, b.outcome, sameBytes)) Differ(leg, what, a, b);
  const char* what = qo_fuzz::First({qo_fuzz::Diff(*a.ticket, *b.ticket), qo_fuzz::Diff(*a.caps, *b.caps),
                                     qo_fuzz::Diff(*a.custom, *b.custom)});
  if (what != nullptr) Differ(leg, what, a, b);
}

// The previous input of the run, read again right before this one.
std::string previous;

// The input alone, which the other reads are held to, and compared with
// its reads after the previous input and after one of the predecessors,
// which the input's hash picks.
Reading ReadAloneAndAfterOthers(const std::uint8_t* data, std::size_t size) {
  Reading alone = ReadAlone(data, size);
  ReadBefore(previous);
  Compare("after the previous input", alone, Read(data, size, {}), true);
  const std::vector<std::string>& predecessors = Predecessors();
  ReadBefore(predecessors[Hash(data, size) % predecessors.size()]);
  Compare("after a predecessor", alone, Read(data, size, {}), true);
  previous.assign(reinterpret_cast<const char*>(data), size);
  return alone;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qo_fuzz::EnsureCom();
  Reading whole = ReadAloneAndAfterOthers(data, size);
  Compare("one byte at a time", whole, Read(data, size, {1}), true);
  Compare("in odd sizes", whole, Read(data, size, OddPattern(data, size)), true);
  Compare("from a memory stream", whole, ReadMemory(data, size), true);
  if (auto utf16 = qo_fuzz::Utf16Copy(data, size)) {
    Compare("as UTF-16", whole, Read(utf16->data(), utf16->size(), {}), false);
  }
  return 0;
}
