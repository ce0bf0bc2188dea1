// Runs a hostile document in a child process of its own, so that the time
// and the peak memory of that one read can be measured (and enforced), and
// a read that crashes or hangs fails only its row.
#pragma once

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QoPTPCParser.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "qo_test_com.h"
#include "qo_test_limits.h"
#include "qo_test_xml.h"
#include "host_stream.h"
#include "robustness_support.h"

namespace qo_robust {

// The bounds stay generous for both builds.
inline constexpr double kSlowdown = qo_test::kSanitizerFactor;

// How a Read fails: with an HRESULT, as a stream may, or by throwing, which
// a COM method must not do but a host's stream may all the same.
enum class Failure { Hresult, Throws, ThrowsBadAlloc, ThrowsAnInt };

// A stream over bytes whose Read fails once `failAt` bytes have been handed
// out.
class FailingStream : public qo_host::ReadOnlyStream {
 public:
  FailingStream(std::string bytes, std::size_t failAt, Failure failure = Failure::Hresult)
      : ReadOnlyStream(bytes.size()),
        bytes_(std::move(bytes)),
        failAt_(failAt),
        failure_(failure) {}

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    if (read != nullptr) *read = 0;
    std::uint64_t at = position();
    if (at >= failAt_) return Fail();
    auto count = static_cast<std::size_t>(std::min<std::uint64_t>(size, failAt_ - at));
    std::memcpy(buffer, bytes_.data() + at, count);
    Advance(count);
    if (read != nullptr) *read = static_cast<ULONG>(count);
    return S_OK;
  }

 private:
  HRESULT Fail() const {
    switch (failure_) {
      case Failure::Throws:
        throw std::runtime_error("the host's stream broke");
      case Failure::ThrowsBadAlloc:
        throw std::bad_alloc();
      case Failure::ThrowsAnInt:
        throw 42;
      case Failure::Hresult:
        break;
    }
    return STG_E_READFAULT;
  }

  std::string bytes_;
  std::size_t failAt_;
  Failure failure_;
};

// libxml2's process-wide depth limit, which other code in the host may set:
// the DOM must not depend on it.
inline bool SetLibxmlMaxDepth(unsigned depth) {
  auto* limit = static_cast<unsigned*>(dlsym(RTLD_DEFAULT, "xmlParserMaxDepth"));
  if (limit == nullptr) return false;
  *limit = depth;
  return true;
}
inline bool RaiseLibxmlMaxDepth() { return SetLibxmlMaxDepth(1u << 30); }
inline bool LowerLibxmlMaxDepth() { return SetLibxmlMaxDepth(16); }

// What a read is expected to give: the lists' sizes and, when set, the name
// of the first feature or property.
struct Expected {
  std::size_t features = 0;
  std::size_t properties = 0;
  std::size_t parameterInits = 0;
  const WCHAR* firstName = nullptr;
};

inline constexpr Expected kDefaults{};

// The stream that a row is read through: a memory stream, or one whose Read
// fails half way.
enum class Through { Memory, FailingRead, ThrowingRead };

struct HostileCase {
  const char* label;
  std::string (*build)();
  Expected expected;
  Through through = Through::Memory;
  double maxSeconds = 10;       // of the read alone, in the normal build
  long maxMegabytes = 512;      // peak resident size of the child, in the normal build
  bool (*prepare)() = nullptr;  // run in the child before the read
};

inline void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.label; }

inline IStream* StreamFor(const HostileCase& c, const std::string& bytes) {
  switch (c.through) {
    case Through::FailingRead:
      return new FailingStream(bytes, bytes.size() / 2);
    case Through::ThrowingRead:
      return new FailingStream(bytes, bytes.size() / 2, Failure::Throws);
    case Through::Memory:
      break;
  }
  return SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<UINT>(bytes.size()));
}

// In the child: 0 when the read gave what was expected and left nothing
// behind; otherwise a message on stderr and 1. The read's own time goes to
// `timing`.
inline int ReadInChild(const HostileCase& c, int timing) {
  qo_test::ComScope com;
  if (c.prepare != nullptr && !c.prepare()) {
    std::fprintf(stderr, "the row could not be prepared\n");
    return 1;
  }
  std::string bytes = c.build();
  long objects = QoLiveObjects();
  long bstrs = QoLiveBstrs();
  IStream* stream = StreamFor(c, bytes);
  std::string().swap(bytes);
  std::unique_ptr<PrintTicketData> ticket;
  auto start = std::chrono::steady_clock::now();
  try {
    ticket.reset(getPrintTicket(stream));
  } catch (...) {
    std::fprintf(stderr, "an exception reached the host\n");
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (write(timing, &seconds, sizeof seconds) != sizeof seconds) return 1;
  const Expected& e = c.expected;
  bool ok = ticket->features.size() == e.features && ticket->properties.size() == e.properties &&
            ticket->parameterInits.size() == e.parameterInits;
  if (ok && e.features + e.properties + e.parameterInits == 0) {
    ok = Dump(*ticket) == Dump(PrintTicketData{});
  }
  if (ok && e.firstName != nullptr) {
    const CString& name =
        !ticket->features.empty() ? ticket->features[0].name : ticket->properties[0].name;
    ok = qo_test::Text(name) == std::basic_string<WCHAR>(e.firstName);
  }
  if (!ok) {
    std::fprintf(stderr, "record: %zu features, %zu properties, %zu parameter inits\n",
                 ticket->features.size(), ticket->properties.size(), ticket->parameterInits.size());
    return 1;
  }
  ticket.reset();
  ULONG refs = stream->Release();
  if (refs != 0 || QoLiveObjects() != objects || QoLiveBstrs() != bstrs) {
    std::fprintf(stderr, "left behind: stream refs %lu, objects %ld, bstrs %ld\n",
                 static_cast<unsigned long>(refs), QoLiveObjects() - objects,
                 QoLiveBstrs() - bstrs);
    return 1;
  }
  return 0;
}

// The time bound is on the read alone, which the child measures: building
// the document is not part of it.
inline void RunHostile(const HostileCase& c) {
  std::fflush(nullptr);
  int timing[2];
  ASSERT_EQ(pipe(timing), 0);
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(timing[0]);
    _exit(ReadInChild(c, timing[1]));
  }
  close(timing[1]);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double seconds = total;
  bool timed = read(timing[0], &seconds, sizeof seconds) == sizeof seconds;
  close(timing[0]);
  long megabytes = usage.ru_maxrss / 1024;
  std::cout << "[ measured ] " << c.label << ": read " << seconds << " s (" << total
            << " s with the build), peak " << megabytes << " MB\n";
  ::testing::Test::RecordProperty("seconds", std::to_string(seconds));
  ::testing::Test::RecordProperty("peak_megabytes", std::to_string(megabytes));
  ASSERT_TRUE(WIFEXITED(status)) << "the read crashed (signal " << WTERMSIG(status) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the read gave another record or left something behind";
  EXPECT_TRUE(timed) << "the read's time did not come back";
  EXPECT_LE(seconds, c.maxSeconds * kSlowdown);
  EXPECT_LE(megabytes, static_cast<long>(c.maxMegabytes * kSlowdown));
}

// ---- builders ------------------------------------------------------------------

inline std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A declaration padded with blanks far past its first kilobyte, naming
// `encoding`, in which the document goes on after the name's closing quote.
inline std::string LongDeclaration(const char* encoding) {
  return "<?xml version=\"1.0\"" + std::string(2000, ' ') + " encoding=\"" + encoding + "\"?>";
}

// UTF-7 writes '=' as "+AD0-": a scan of the bytes sees no attribute.
inline std::string Utf7Attributes(int count) {
  std::string attributes;
  for (int i = 0; i < count; ++i) attributes += " a" + std::to_string(i) + "+AD0-\"v\"";
  return attributes;
}
inline std::string Utf7AttributesOnOneElement(int count) {
  return LongDeclaration("UTF-7") +
         qo_test::Ticket("<psf:Feature" + Utf7Attributes(count) + " name+AD0-\"many\"/>");
}

}  // namespace qo_robust
