// The walk over the root element's children that both readers share: each
// child whose node name is in the reader's table of ChildRule rows (as an
// element's children are) goes to that row. The frame layer's convention: a
// walk answers 0 when no document could be had and 1 otherwise; what the
// loading and the walk raise reaches the host (xml/error_policy.h).
#pragma once

#include <vector>

#include "schema/reader_support.h"
#include "xml/document_loader.h"
#include "xml/node_calls.h"

namespace qoptpc {

// Reads the child into the row's list.
template <class Record, class Item, std::vector<Item> Record::*List,
          int (*Read)(IXMLDOMNode*, std::vector<Item>&)>
void ReadOnly(IXMLDOMNode* child, Record& record) {
  Read(child, record.*List);
}

// Reads the child into the row's list; when the reader appended a record,
// the interpretation step reads it there.
template <class Record, class Item, std::vector<Item> Record::*List,
          int (*Read)(IXMLDOMNode*, std::vector<Item>&), void (*Step)(Record&, const Item&)>
void ReadAndInterpret(IXMLDOMNode* child, Record& record) {
  std::vector<Item>& list = record.*List;
  if (Read(child, list) != 0 && !list.empty()) Step(record, list.back());
}

// Loads the stream and hands the root's child list to `walk`. 0 when no
// document could be had (null stream, not created, not loaded, no root);
// otherwise 1, or what `walk` answers.
template <class Walk>
int WalkDocument(IStream* stream, Walk&& walk) {
  if (stream == nullptr) return 0;
  LoadedDocument loaded;
  if (LoadPrintSchemaDocument(stream, loaded) == 0) return 0;
  IXMLDOMElementPtr root;
  loaded.document->get_documentElement(&root);
  if (!root) return 0;
  IXMLDOMNodePtr rootNode(root.GetInterfacePtr());
  if (HasChildNodes(rootNode) == 0) return 1;
  IXMLDOMNodeListPtr children = ChildNodes(rootNode);
  if (!children) return 1;
  return walk(children);
}

}  // namespace qoptpc
