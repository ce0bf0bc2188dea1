// The library's dynamic symbol table, read from the file: the two entry
// points, by plain name, and no other defined symbol.
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Ordering looks at the name alone, so a set of these holds one entry per name and runs through
// them in name order.
struct DynamicSymbol {
  std::string name;
  unsigned type;
  unsigned binding;
  bool operator<(const DynamicSymbol& other) const { return name < other.name; }
};

// Copies the bytes because an offset in the file need not be aligned for T. A read past the end
// gives zeros, which the callers skip: section type 0 is not SHT_DYNSYM, and section index 0 is
// SHN_UNDEF.
template <class T>
T ReadAt(const std::vector<char>& image, std::size_t offset) {
  T value{};
  if (offset + sizeof(T) <= image.size()) std::memcpy(&value, image.data() + offset, sizeof(T));
  return value;
}

// The image may end before a terminating zero, so the length is limited to the bytes that are
// left.
std::string NameAt(const std::vector<char>& image, const Elf64_Shdr& strings, std::size_t offset) {
  std::size_t start = strings.sh_offset + offset;
  if (start >= image.size()) return {};
  return std::string(image.data() + start, strnlen(image.data() + start, image.size() - start));
}

// The symbols of .dynsym that the file defines (undefined ones are what it
// imports).
std::set<DynamicSymbol> DefinedDynamicSymbols(const std::vector<char>& image) {
  auto header = ReadAt<Elf64_Ehdr>(image, 0);
  std::set<DynamicSymbol> symbols;
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    auto section = ReadAt<Elf64_Shdr>(image, header.e_shoff + i * std::size_t{header.e_shentsize});
    if (section.sh_type != SHT_DYNSYM || section.sh_entsize == 0) continue;
    // For a symbol table, sh_link is the index of the section that holds its names.
    auto strings = ReadAt<Elf64_Shdr>(
        image, header.e_shoff + section.sh_link * std::size_t{header.e_shentsize});
    // Entry 0 is the reserved null symbol. A table of 120 bytes with 24-byte entries has five, of
    // which 1 to 4 are read.
    for (std::size_t k = 1; k < section.sh_size / section.sh_entsize; ++k) {
      auto symbol = ReadAt<Elf64_Sym>(image, section.sh_offset + k * section.sh_entsize);
      if (symbol.st_shndx == SHN_UNDEF) continue;
      symbols.insert({NameAt(image, strings, symbol.st_name),
                      static_cast<unsigned>(ELF64_ST_TYPE(symbol.st_info)),
                      static_cast<unsigned>(ELF64_ST_BIND(symbol.st_info))});
    }
  }
  return symbols;
}

TEST(Exports, AreExactlyTheTwoEntryPoints) {
  std::ifstream file(QO_LIBRARY_FILE, std::ios::binary);
  std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A file that could not be opened leaves the image empty and stops here, before the
  // identification bytes are accessed.
  ASSERT_GE(image.size(), sizeof(Elf64_Ehdr));
  ASSERT_EQ(std::memcmp(image.data(), ELFMAG, SELFMAG), 0);
  ASSERT_EQ(image[EI_CLASS], ELFCLASS64);

  std::set<DynamicSymbol> defined = DefinedDynamicSymbols(image);
  std::vector<std::string> names;
  names.reserve(defined.size());
  for (const DynamicSymbol& symbol : defined) names.push_back(symbol.name);
  // The set's order matches this list, as C sorts before T.
  EXPECT_EQ(names, (std::vector<std::string>{"getPrintCapabilities", "getPrintTicket"}));
  for (const DynamicSymbol& symbol : defined) {
    SCOPED_TRACE(symbol.name);
    EXPECT_EQ(symbol.type, STT_FUNC);
    EXPECT_EQ(symbol.binding, STB_GLOBAL);
  }
}

}  // namespace
