// The platform operations that a failpoint can make fail, each once, in the
// order of their QoFailOp values. QO_FAILPOINT_OPS(X) expands
// X(op, name, check, ends) for each:
//
// - op: the enumerator of QoFailOp;
// - name: what QoFailOpName answers and QoFailArmByName takes, the
//   interface and method as the platform names the call;
// - check, ends: how the library takes the call's answer and where a
//   failure of it ends, a Check enumerator and Ends values of the library's
//   error policy (src/xml/error_policy.h), which the platform ignores.
//
// Macros only, with no include: the library's sources see this table on
// every system, the platform's own failpoint interface only in tests.
#pragma once

// clang-format off
#define QO_FAILPOINT_OPS(X)                                                                        \
  X(CoCreateInstance, "CoCreateInstance", Ignored, kReadsAsNone)                                   \
  X(OleRun, "OleRun", Ignored, kReadsAsNone)                                                       \
  /* asked of a document */                                                                        \
  X(QueryDocument2, "QueryInterface(IXMLDOMDocument2)", Ignored, kReadsAsNone)                     \
  /* of the stand-in's streams */                                                                  \
  X(StreamSeek, "IStream::Seek", Ignored, kReadsAsNone)                                            \
  /* SysAllocString and SysAllocStringLen */                                                       \
  X(BstrAlloc, "SysAllocString", Raises, kEndsAtHost | kCostsValue | kReadsAsNone)                 \
  X(VariantCopy, "VariantCopy", Raises, kEndsAtHost | kReadsAsNone)                                \
  X(AnsiConversion, "MultiByteToWideChar", Raises, kEndsAtHost | kReadsAsNone)                     \
  X(DocPutAsync, "IXMLDOMDocument::put_async", Ignored, kReadsAsNone)                              \
  X(DocSetProperty, "IXMLDOMDocument2::setProperty", Raises, kEndsAtHost)                          \
  X(DocLoad, "IXMLDOMDocument::load", Raises, kEndsAtHost)                                         \
  X(DocDocumentElement, "IXMLDOMDocument::get_documentElement", Ignored, kReadsAsNone)             \
  X(NodeHasChildNodes, "IXMLDOMNode::hasChildNodes", Raises,                                       \
    kEndsAtHost | kCostsElement | kCostsValue)                                                     \
  X(NodeChildNodes, "IXMLDOMNode::get_childNodes", Ignored, kReadsAsNone)                          \
  X(NodeNodeName, "IXMLDOMNode::get_nodeName", Ignored, kReadsAsNone)                              \
  X(NodeAttributes, "IXMLDOMNode::get_attributes", Ignored, kReadsAsNone)                          \
  X(NodeSelectSingleNode, "IXMLDOMNode::selectSingleNode", Answers, kReadsAsNone)                  \
  X(NodeFirstChild, "IXMLDOMNode::get_firstChild", Ignored, kCostsValue)                           \
  X(NodeNodeValue, "IXMLDOMNode::get_nodeValue", Answers, kReadsAsNone)                            \
  X(ListLength, "IXMLDOMNodeList::get_length", Raises, kEndsAtHost | kCostsElement)                \
  X(ListItem, "IXMLDOMNodeList::get_item", Ignored, kReadsAsNone)                                  \
  X(MapLength, "IXMLDOMNamedNodeMap::get_length", Ignored, kReadsAsNone)                           \
  X(MapGetNamedItem, "IXMLDOMNamedNodeMap::getNamedItem", Raises, kCostsValue)                     \
  /* asked of a node */                                                                            \
  X(QueryAttribute, "QueryInterface(IXMLDOMAttribute)", Raises, kCostsValue)                       \
  X(AttributeValue, "IXMLDOMAttribute::get_value", Ignored, kReadsAsNone)
// clang-format on
