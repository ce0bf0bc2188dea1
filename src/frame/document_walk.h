// The walk over the root element's children that both readers share: each
// child whose node name (compared without regard to case) is in the reader's
// dispatch table goes to that row.
#pragma once

#include <span>
#include <vector>

#include "xml/document_loader.h"
#include "xml/node_calls.h"

namespace qoptpc {

template <class Record>
struct DispatchRow {
  const WCHAR* name;
  void (*dispatch)(IXMLDOMNode* child, Record& record);
};

// Reads the child into the row's list.
template <class Record, class Item, std::vector<Item> Record::*List,
          int (*Read)(IXMLDOMNode*, std::vector<Item>&)>
void ReadOnly(IXMLDOMNode* child, Record& record) {
  Read(child, record.*List);
}

// Reads the child into the row's list; when the reader appended a record, the
// interpretation step gets a copy of it.
template <class Record, class Item, std::vector<Item> Record::*List,
          int (*Read)(IXMLDOMNode*, std::vector<Item>&), void (*Step)(Record&, Item)>
void ReadAndInterpret(IXMLDOMNode* child, Record& record) {
  std::vector<Item>& list = record.*List;
  if (Read(child, list) != 0 && !list.empty()) Step(record, list.back());
}

template <class Record>
void DispatchChildren(const IXMLDOMNodeListPtr& children, Record& record,
                      std::span<const DispatchRow<Record>> rows) {
  ForEachChild(children, [&](const IXMLDOMNodePtr& child, const _bstr_t& name) {
    for (const auto& row : rows) {
      if (NameIs(name, row.name)) {
        row.dispatch(child, record);
        return;
      }
    }
  });
}

// Loads the stream and hands the root's child list to `walk`. 0 when no
// document could be had (null stream, not created, not loaded, no root);
// otherwise 1, or what `walk` answers.
template <class Walk>
int WalkDocument(IStream* stream, Walk&& walk) {
  if (stream == nullptr) return 0;
  LoadedDocument loaded;
  if (!LoadPrintSchemaDocument(stream, loaded)) return 0;
  IXMLDOMElementPtr root;
  loaded.document->get_documentElement(&root);
  if (!root) return 0;
  IXMLDOMNodePtr rootNode(root.GetInterfacePtr());
  if (HasChildNodes(rootNode) != VARIANT_TRUE) return 1;
  IXMLDOMNodeListPtr children = ChildNodes(rootNode);
  if (!children) return 1;
  return walk(children);
}

}  // namespace qoptpc
