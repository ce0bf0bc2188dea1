// docs/records.md prints the code tables of QoPTPCCodes.h: its tables are
// made here from the header and must stand in the page as they are, so that
// the page cannot tell a host another code than the library gives.
#include <QoPTPCCodes.h>
#include <qo_utf8.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

using QoPTPCCodes::CodeField;

std::string Utf8(const WCHAR* text) { return QoUtf8FromCString(CString(text)); }

// One field's table, as the page writes it.
std::string TableOf(const CodeField& field) {
  std::string name = field.name;
  std::string table = "`" + name + "` (`" + Utf8(field.feature) + "`):\n\n";
  table += "| first option | `" + name + "` |\n|---|---|\n";
  for (const auto& row : field.keywords) {
    table += "| `" + Utf8(row.keyword) + "` | " + std::to_string(row.code) + " |\n";
  }
  std::string other = "| any other";
  if (field.otherExample != nullptr) other += " (`" + std::string(field.otherExample) + "`, ...)";
  table +=
      other + " | " + (field.hasOther ? std::to_string(field.otherCode) : "unchanged") + " |\n";
  return table;
}

std::string RecordsPage() {
  std::ifstream file(QO_RECORDS_DOC);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(CodesDoc, PrintsTheHeadersTables) {
  const std::string page = RecordsPage();
  ASSERT_NE(page.find("### The codes"), std::string::npos) << QO_RECORDS_DOC;
  std::string tables;
  for (const CodeField* field : QoPTPCCodes::kCodeFields) tables += TableOf(*field) + "\n";
  EXPECT_NE(page.find(tables), std::string::npos)
      << "docs/records.md's code tables differ from QoPTPCCodes.h; they should read:\n"
      << tables;
}

// The table of what 0 means names, for each field, the keyword of code 0.
TEST(CodesDoc, NamesTheKeywordOfCodeZero) {
  const std::string page = RecordsPage();
  for (const CodeField* field : QoPTPCCodes::kCodeFields) {
    for (const auto& row : field->keywords) {
      if (row.code != 0) continue;
      std::string line = "| `" + std::string(field->name) + "` | `" + Utf8(row.keyword) + "` |";
      EXPECT_NE(page.find(line), std::string::npos) << line;
    }
  }
}

}  // namespace
