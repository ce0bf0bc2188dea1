// ptpc's text view names beside each code the option that set it, from the
// library's codes table: the first option of the last feature that set the
// field, and nothing when no feature did.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "qo_test_tool.h"

namespace {

using qo_test::Ptpc;
using qo_test::ToolRun;

constexpr const char* kOpen =
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/"
    "printschemaframework\" xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/"
    "printschemakeywords\" version=\"1\">";

std::string Feature(const std::string& name, const std::string& options) {
  return "<psf:Feature name=\"" + name + "\">" + options + "</psf:Feature>";
}

std::string Option(const std::string& name) { return "<psf:Option name=\"" + name + "\"/>"; }

// The value column of a fixed field's line.
std::string FieldValue(const std::string& text, const std::string& field) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  " + field + " ", 0) != 0) continue;
    return line.substr(line.find_first_not_of(' ', field.size() + 2));
  }
  return "(no line)";
}

TEST(PtpcTextKeywords, NameTheOptionThatSetEachCode) {
  std::string path = qo_test::TestFile(".xml");
  std::ofstream(path) << kOpen
                      // An unlisted option that gives the field's other code.
                      << Feature("psk:DocumentCollate", Option("psk:Uncollated"))
                      // An unlisted option that leaves the field as it was leaves its keyword too.
                      << Feature("psk:JobDuplexAllDocumentsContiguously",
                                 Option("psk:TwoSidedLongEdge"))
                      << Feature("psk:JobDuplexAllDocumentsContiguously", Option("psk:Unlisted"))
                      // No option, nothing selected.
                      << Feature("psk:JobInputBin", "")
                      // Only the first option counts.
                      << Feature("psk:PageOrientation",
                                 Option("psk:Portrait") + Option("psk:Landscape"))
                      // No keyword stands for the scaling.
                      << Feature("psk:PageScaling", Option("psk:CustomSquare"))
                      // A later feature wins.
                      << Feature("psk:PageOutputColor", Option("psk:Monochrome"))
                      << Feature("psk:PageOutputColor", Option("psk:Grayscale"))
                      // Feature names are compared exactly.
                      << Feature("psk:pageTrueTypeFontMode", Option("psk:DownloadAsRasterFont"))
                      << "</psf:PrintTicket>";
  ToolRun run = Ptpc("ticket --format text '" + path + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  const struct {
    const char* field;
    const char* value;
  } expected[] = {
      {"collate", "1 (psk:Uncollated)"},
      {"duplex", "2 (psk:TwoSidedLongEdge)"},
      {"inputBin", "0"},
      {"orientation", "1 (psk:Portrait)"},
      {"pageScaling", "0"},
      {"trueTypeFontMode", "0"},
      {"deviceFontSubstitution", "0"},
      {"outputColor", "1 (psk:Grayscale)"},
  };
  for (const auto& e : expected) EXPECT_EQ(FieldValue(run.out, e.field), e.value) << e.field;
}

}  // namespace
