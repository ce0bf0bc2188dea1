// The byte loops' SSE2 versions against their portable ones, on random
// buffers of every length up to past four blocks of 64 bytes, at every
// alignment of a block of sixteen: the SSE2 versions treat the head, the
// blocks and the tail apart, and a fault hides at one of their seams.
#include <qo_bytes.h>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

#if QO_BYTES_HAVE_SSE2

using qo::bytes::Byte;
namespace portable = qo::bytes::portable;
namespace sse2 = qo::bytes::sse2;

constexpr std::size_t kLongest = 300;
constexpr std::size_t kAlignments = 16;

// Mostly the bytes that the loops look for, so that a buffer holds several
// and some hold none; the rest any byte, 0x80-0xFF included.
constexpr Byte kFavoured[] = {'\n', '\r', '<', '&', ']', '>', '/', '=', ' ', '\t', 'a', 0x80, 0xBF, 0xC3, 0xE2, 0xFF};

// One buffer of each length and alignment in each of several mixes: all
// random, mostly favoured bytes, mostly ASCII, all blank, all ASCII.
class Buffers {
 public:
  template <class Check>
  void ForEach(Check&& check) {
    std::mt19937 random(20270104);
    std::vector<Byte> storage(kLongest + kAlignments + 16);
    for (int mix = 0; mix < 5; ++mix) {
      for (std::size_t size = 0; size <= kLongest; ++size) {
        for (std::size_t align = 0; align < kAlignments; ++align) {
          Byte* data = storage.data() + align;
          for (std::size_t i = 0; i < size; ++i) data[i] = Pick(mix, random);
          check(data, size);
        }
      }
    }
  }

 private:
  static Byte Pick(int mix, std::mt19937& random) {
    unsigned r = random();
    Byte any = static_cast<Byte>(r >> 8);
    Byte favoured = kFavoured[(r >> 16) % std::size(kFavoured)];
    switch (mix) {
      case 0: return any;
      case 1: return r % 4 == 0 ? any : favoured;
      case 2: return r % 64 == 0 ? favoured : static_cast<Byte>('a' + (r >> 8) % 26);
      case 3: return "\t\n\r "[(r >> 8) % 4];
      default: return static_cast<Byte>((r >> 8) % 0x80);
    }
  }
};

std::string Shown(const Byte* data, std::size_t size) {
  std::string shown;
  for (std::size_t i = 0; i < size; ++i) shown += std::to_string(data[i]) + " ";
  return "size " + std::to_string(size) + ": " + shown;
}

TEST(ByteKernels, SearchesAnswerAsThePortableOnes) {
  Buffers().ForEach([](const Byte* data, std::size_t size) {
    const Byte* end = data + size;
    for (Byte wanted : {Byte{'<'}, Byte{'\n'}, Byte{']'}, Byte{0xFF}}) {
      ASSERT_EQ(sse2::Find(data, end, wanted), portable::Find(data, end, wanted)) << Shown(data, size);
      ASSERT_EQ(sse2::FindLast(data, end, wanted), portable::FindLast(data, end, wanted)) << Shown(data, size);
      ASSERT_EQ(sse2::Count(data, end, wanted), portable::Count(data, end, wanted)) << Shown(data, size);
      ASSERT_EQ(sse2::CountAfterLast(data, end, wanted, '\n'), portable::CountAfterLast(data, end, wanted, '\n'))
          << Shown(data, size);
    }
  });
}

TEST(ByteKernels, CountsAnswerAsThePortableOnes) {
  Buffers().ForEach([](const Byte* data, std::size_t size) {
    const Byte* end = data + size;
    ASSERT_EQ(sse2::Continuations(data, end), portable::Continuations(data, end)) << Shown(data, size);
    qo::bytes::Tally fast = sse2::Measure(data, end);
    qo::bytes::Tally plain = portable::Measure(data, end);
    ASSERT_EQ(fast.lines, plain.lines) << Shown(data, size);
    ASSERT_EQ(fast.continuations, plain.continuations) << Shown(data, size);
    std::size_t fastLines = 3;
    std::size_t plainLines = 3;
    ASSERT_EQ(sse2::AsciiRun(data, end, fastLines), portable::AsciiRun(data, end, plainLines)) << Shown(data, size);
    ASSERT_EQ(fastLines, plainLines) << Shown(data, size);
    const char* text = reinterpret_cast<const char*>(data);
    ASSERT_EQ(sse2::AllBlank(text, size), portable::AllBlank(text, size)) << Shown(data, size);
  });
}

// The SSE2 counts add up in byte lanes that must be summed before any can
// pass 255: long runs of nothing but line ends, or of continuation bytes,
// fill every lane.
TEST(ByteKernels, CountsHoldOverLongRuns) {
  for (Byte fill : {Byte{'\n'}, Byte{0x80}}) {
    for (std::size_t size : {4095u, 4096u, 8191u, 65536u + 37u}) {
      std::vector<Byte> data(size, fill);
      const Byte* end = data.data() + size;
      qo::bytes::Tally fast = sse2::Measure(data.data(), end);
      qo::bytes::Tally plain = portable::Measure(data.data(), end);
      EXPECT_EQ(fast.lines, plain.lines) << size;
      EXPECT_EQ(fast.continuations, plain.continuations) << size;
      std::size_t fastLines = 0;
      std::size_t plainLines = 0;
      EXPECT_EQ(sse2::AsciiRun(data.data(), end, fastLines), portable::AsciiRun(data.data(), end, plainLines));
      EXPECT_EQ(fastLines, plainLines) << size;
    }
  }
}

// Only the run's units are compared: the SSE2 version may write past it.
TEST(ByteKernels, WideningAnswersAsThePortableOne) {
  Buffers().ForEach([](const Byte* data, std::size_t size) {
    std::vector<char16_t> fast(size + 1, u'?');
    std::vector<char16_t> plain(size + 1, u'?');
    std::size_t run = sse2::WidenAscii(data, size, fast.data());
    ASSERT_EQ(run, portable::WidenAscii(data, size, plain.data())) << Shown(data, size);
    ASSERT_EQ(std::u16string(fast.data(), run), std::u16string(plain.data(), run)) << Shown(data, size);
  });
}

// Classes as the markup scan has them: blanks, '>', '/', '=' and quotes
// stop, all at most '/' or among the bytes named.
TEST(ByteKernels, ClassSearchAnswersAsThePortableOne) {
  std::array<Byte, 256> classes{};
  for (Byte c : {' ', '\t', '\n', '\r', '>', '/'}) classes[c] = 1;
  for (Byte c : {'=', '"', '\''}) classes[c] |= 2;
  Buffers().ForEach([&](const Byte* data, std::size_t size) {
    const Byte* end = data + size;
    ASSERT_EQ((sse2::UntilClass<'>'>(data, end, classes.data(), 1)),
              (portable::UntilClass<'>'>(data, end, classes.data(), 1)))
        << Shown(data, size);
    ASSERT_EQ((sse2::UntilClass<'>', '='>(data, end, classes.data(), 3)),
              (portable::UntilClass<'>', '='>(data, end, classes.data(), 3)))
        << Shown(data, size);
  });
}

#endif

}  // namespace
