// A memory stream's bytes are parsed where they lie, without Reads; the
// load answers exactly as through Reads of the same bytes, and leaves the
// stream where those Reads would have left it.
#include "dom_fixture.h"

#include <ostream>
#include <string>

namespace dom_test {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

struct Bytes {
  const char* name;
  std::string bytes;
  std::size_t from = 0;  // the stream's position when the load begins
};

void PrintTo(const Bytes& b, std::ostream* out) { *out << b.name; }

std::string Sized(std::size_t size, const std::string& tail = "</r>") {
  return "<r>" + std::string(size - 3 - tail.size(), 'x') + tail;
}

const Bytes kBytes[] = {
    {"Small", "<r><e a='1'>t</e></r>"},
    {"Empty", ""},
    {"OneChunkExactly", Sized(kChunk)},
    {"OneChunkAndOneByte", Sized(kChunk + 1)},
    {"ThreeChunks", Sized(3 * kChunk + 17)},
    {"FailsInTheFirstChunk", "<r><a></b>" + Sized(3 * kChunk)},
    {"FailsInTheThirdChunk", Sized(3 * kChunk, "</b></r>")},
    {"BracketsEndTheFirstChunk", Sized(kChunk, "]]") + "></r>"},
    {"RefusedByItsFirstBytes", std::string("<\0\0\0r\0\0\0", 8) + Sized(2 * kChunk)},
    {"FromTheMiddle", "junk<r>x</r>", 4},
    {"FromPastTheEnd", "<r/>", 10},
};

class InPlace : public DomTestWithParam<Bytes> {};

TEST_P(InPlace, AnswersAndEndsAsReadsDo) {
  const Bytes& b = GetParam();
  std::string rest = b.from < b.bytes.size() ? b.bytes.substr(b.from) : std::string();
  TrickleStream reads(rest, 4096);
  LoadResult expected = LoadResultOf(&reads);

  Ptr<IStream> stream(SHCreateMemStream(reinterpret_cast<const BYTE*>(b.bytes.data()),
                                        static_cast<UINT>(b.bytes.size())));
  LARGE_INTEGER from{};
  from.QuadPart = static_cast<LONGLONG>(b.from);
  ASSERT_EQ(stream->Seek(from, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(LoadResultOf(stream.get()), expected);
  ULARGE_INTEGER position{};
  LARGE_INTEGER none{};
  ASSERT_EQ(stream->Seek(none, STREAM_SEEK_CUR, &position), S_OK);
  EXPECT_EQ(position.QuadPart, std::max<std::size_t>(b.from, b.from + reads.position()));
}

INSTANTIATE_TEST_SUITE_P(Streams, InPlace, testing::ValuesIn(kBytes),
                         [](const testing::TestParamInfo<Bytes>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dom_test
