#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <memory>
#include <new>

#include "ipp_attributes.h"

namespace qo_ipp {
namespace {

struct ReaderFree {
  void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};
using Reader = std::unique_ptr<xmlTextReader, ReaderFree>;

std::string Text(const xmlChar* text) {
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

void Declare(Namespaces& namespaces, const std::string& prefix, const std::string& uri) {
  auto [at, added] = namespaces.prefixes.emplace(prefix, uri);
  if (!added && at->second != uri) namespaces.ambiguous.insert(prefix);
}

// The declarations on the element the reader stands on.
void ReadDeclarations(xmlTextReader* reader, Namespaces& namespaces) {
  while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
    if (xmlTextReaderIsNamespaceDecl(reader) != 1) continue;
    std::string prefix = Text(xmlTextReaderConstPrefix(reader)) == "xmlns"
                             ? Text(xmlTextReaderConstLocalName(reader))
                             : std::string();
    Declare(namespaces, prefix, Text(xmlTextReaderConstValue(reader)));
  }
}

}  // namespace

Namespaces NamespacesOf(std::string_view document) {
  Namespaces namespaces;
  // The reader sees the bytes the library read: entities stay unexpanded
  // and nothing outside the document is fetched.
  Reader reader(xmlReaderForMemory(document.data(), static_cast<int>(document.size()), nullptr,
                                   nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!reader) throw std::bad_alloc();
  xmlResetLastError();
  int status = 0;
  while ((status = xmlTextReaderRead(reader.get())) == 1) {
    if (xmlTextReaderNodeType(reader.get()) == XML_READER_TYPE_ELEMENT) {
      ReadDeclarations(reader.get(), namespaces);
    }
  }
  if (status != 0) {
    // The bytes the library loaded fail here only when memory ran out; the
    // names would otherwise be unresolved and wrongly called vendor-defined.
    const xmlError* error = xmlGetLastError();
    if (error != nullptr && error->code == XML_ERR_NO_MEMORY) throw std::bad_alloc();
    return {};
  }
  namespaces.prefixes.emplace("xml", "http://www.w3.org/XML/1998/namespace");
  return namespaces;
}

}  // namespace qo_ipp
