// A psf:Feature and a psf:ParameterDef are read alike: a required name, then
// their psf:Property and psf:Option children.
#pragma once

#include <utility>

#include "schema/element_readers.h"
#include "schema/reader_support.h"

namespace qoptpc {

template <class Record>
void ReadPropertyInto(IXMLDOMNode* child, Record& record) {
  ReadProperty(child, record.properties);
}

template <class Record>
void ReadOptionInto(IXMLDOMNode* child, Record& record) {
  ReadOption(child, record.options);
}

template <class Record>
inline constexpr ChildRule<Record> kFeatureLikeChildren[] = {
    {kPropertyElement, &ReadPropertyInto<Record>},
    {kOptionElement, &ReadOptionInto<Record>},
};

template <class Record>
int ReadFeatureLike(IXMLDOMNode* node, std::vector<Record>& list) {
  if (node == nullptr) return 0;
  return ReaderGuard([&] {
    Record record;
    if (ReadRequiredName(node, record.name) == 0) return 0;
    ReadChildren<Record>(node, record, kFeatureLikeChildren<Record>);
    list.push_back(std::move(record));
    return 1;
  });
}

}  // namespace qoptpc
