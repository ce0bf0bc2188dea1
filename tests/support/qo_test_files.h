// Files for the test programs: reading one whole, and the paths of the test
// data and of the example documents (each program is given the two folders
// as QO_TEST_DATA_DIR and QO_EXAMPLES_DIR).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qo_test {

// The bytes of the file at `path`; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

inline std::string TestData(const std::string& name) {
  return std::string(QO_TEST_DATA_DIR) + "/" + name;
}

inline std::string Example(const std::string& name) {
  return std::string(QO_EXAMPLES_DIR) + "/" + name;
}

}  // namespace qo_test
