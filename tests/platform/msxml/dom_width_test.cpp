// What the tree keeps in fewer bits than a document can reach: each field
// holds its largest value whole and refuses one more, leaving itself as it
// was; the parse error's positions stop at their largest.
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "dom_parse.h"
#include "dom_tree.h"

namespace {

using qo::dom::Name;
using qo::dom::Node;

// One row for each narrow field. The captureless lambdas turn into plain function pointers, and
// all of them take both a Node and a Name so that fields of either type fit one table; a row
// ignores the object it does not need.
struct Width {
  const char* field;
  // The largest value that must be accepted. The test also stores this plus one, so it has to lie
  // below UINT64_MAX.
  std::uint64_t most;
  bool (*store)(Node&, Name&, std::uint64_t);
  std::uint64_t (*read)(const Node&, const Name&);
};

// Node::length ends at kLongLength - 1 because SetShortLength has to refuse kLongLength itself.
// The Name rows pass zero for the other two lengths, so a refusal can only come from the length
// under test.
const Width kWidths[] = {
    {"Node::attributeCount", Node::kAttributeCountField,
     [](Node& node, Name&, std::uint64_t value) { return node.SetAttributeCount(value); },
     [](const Node& node, const Name&) -> std::uint64_t { return node.attributeCount; }},
    {"Node::index", Node::kMostIndex, [](Node& node, Name&, std::uint64_t value) { return node.SetIndex(value); },
     [](const Node& node, const Name&) -> std::uint64_t { return node.index; }},
    {"Node::length", Node::kLongLength - 1,
     [](Node& node, Name&, std::uint64_t value) { return node.SetShortLength(value); },
     [](const Node& node, const Name&) -> std::uint64_t { return node.length; }},
    {"Name::qualifiedLength", Name::kMostUnits,
     [](Node&, Name& name, std::uint64_t value) { return name.SetLengths(value, 0, 0); },
     [](const Node&, const Name& name) -> std::uint64_t { return name.qualifiedLength; }},
    {"Name::prefixLength", Name::kMostUnits,
     [](Node&, Name& name, std::uint64_t value) { return name.SetLengths(0, value, 0); },
     [](const Node&, const Name& name) -> std::uint64_t { return name.prefixLength; }},
    {"Name::uriLength", Name::kMostUnits,
     [](Node&, Name& name, std::uint64_t value) { return name.SetLengths(0, 0, value); },
     [](const Node&, const Name& name) -> std::uint64_t { return name.uriLength; }},
};

TEST(StoredWidths, HoldTheirLargestWholeAndRefuseOneMore) {
  for (const Width& width : kWidths) {
    SCOPED_TRACE(width.field);
    Node node{};
    Name name{};
    ASSERT_TRUE(width.store(node, name, width.most));
    EXPECT_EQ(width.read(node, name), width.most);
    EXPECT_FALSE(width.store(node, name, width.most + 1));
    // The refused store must not have written a truncated value over the one before it.
    EXPECT_EQ(width.read(node, name), width.most);
  }
}

TEST(StoredWidths, ParseErrorPositionsStopAtTheirLargest) {
  constexpr LONG kMost = std::numeric_limits<LONG>::max();
  const std::uint64_t kMostOffset = static_cast<std::uint64_t>(kMost);
  // These offsets catch plain narrowing: cut to 32 bits, 1 << 32 would become 0 and UINT64_MAX
  // would become -1.
  for (std::uint64_t offset : {kMostOffset, kMostOffset + 1, std::uint64_t{1} << 32, UINT64_MAX}) {
    EXPECT_EQ(qo::dom::Saturated(offset), kMost) << offset;
  }
  EXPECT_EQ(qo::dom::Saturated(kMostOffset - 1), kMost - 1);
  // A signed argument must stop at the limit too. The sum relies on long being wider than LONG;
  // otherwise adding one would overflow.
  EXPECT_EQ(qo::dom::Saturated(static_cast<long>(kMostOffset) + 1), kMost);
}

}  // namespace
