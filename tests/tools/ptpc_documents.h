// Small documents written by the tests of features, diff and validate: the
// root element with the usual declarations around the children given.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qo_test_tool.h"

namespace qo_test {

// The children go in as they are, so they must already be markup; the prefixes psf, psk, xsi, xsd
// and ns are declared here and can be used in them.
inline std::string Document(const std::string& root, const std::string& children) {
  return "<psf:" + root +
         " xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'"
         " xmlns:psk='http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords'"
         " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
         " xmlns:xsd='http://www.w3.org/2001/XMLSchema' xmlns:ns='urn:qo:test' version='1'>" +
         children + "</psf:" + root + ">";
}

// Writes the document to a file of the running test's own; its path,
// quoted for the shell.
inline std::string WriteDocument(const std::string& suffix, const std::string& root,
                                 const std::string& children) {
  // Within one test the suffix alone tells files apart: a second call with the same one replaces
  // the document.
  std::string path = TestFile(suffix + ".xml");
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the path is handed out.
  std::ofstream(path, std::ios::binary) << Document(root, children);
  return "'" + path + "'";
}

inline std::string Ticket(const std::string& suffix, const std::string& children) {
  return WriteDocument(suffix, "PrintTicket", children);
}

inline std::string Capabilities(const std::string& suffix, const std::string& children) {
  return WriteDocument(suffix, "PrintCapabilities", children);
}

// JSON lines, each parsed on its own: a line that is not whole JSON fails.
inline std::vector<nlohmann::json> ParseJsonLines(const std::string& text) {
  std::vector<nlohmann::json> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) values.push_back(nlohmann::json::parse(line));
  return values;
}

// The path a test wrote, without the shell's quotes.
inline std::string Unquoted(const std::string& quoted) {
  return quoted.substr(1, quoted.size() - 2);
}

// Markup of the records' pieces, to keep the cases short.
inline std::string Value(const std::string& type, const std::string& text) {
  // The text is not escaped: & or < has to come as an entity.
  return "<psf:Value xsi:type='" + type + "'>" + text + "</psf:Value>";
}
inline std::string Integer(int number) { return Value("xsd:integer", std::to_string(number)); }
inline std::string Property(const std::string& name, const std::string& inside) {
  return "<psf:Property name='" + name + "'>" + inside + "</psf:Property>";
}
inline std::string Scored(const std::string& name, const std::string& inside) {
  return "<psf:ScoredProperty name='" + name + "'>" + inside + "</psf:ScoredProperty>";
}
// An empty name or constraint leaves its attribute out instead of writing an empty one, so an
// option without a name can be built. To set the constraint alone, pass "" for inside, as in
// Option("ns:2", "", "psk:AdminSettings").
inline std::string Option(const std::string& name, const std::string& inside = "",
                          const std::string& constrained = "") {
  std::string attributes = name.empty() ? "" : " name='" + name + "'";
  if (!constrained.empty()) attributes += " constrained='" + constrained + "'";
  return "<psf:Option" + attributes + ">" + inside + "</psf:Option>";
}
inline std::string Feature(const std::string& name, const std::string& inside) {
  return "<psf:Feature name='" + name + "'>" + inside + "</psf:Feature>";
}
// The value is a whole psf:Value element, as Value and Integer make it, not bare text.
inline std::string Init(const std::string& name, const std::string& value) {
  return "<psf:ParameterInit name='" + name + "'>" + value + "</psf:ParameterInit>";
}
inline std::string Def(const std::string& name, const std::string& properties) {
  return "<psf:ParameterDef name='" + name + "'>" + properties + "</psf:ParameterDef>";
}

}  // namespace qo_test
