// Creates, configures and loads the DOM document of one reader run. The xml
// layer's convention (node_calls.h) holds.
#pragma once

#include "xml/com_ptrs.h"

namespace qoptpc {

// What a reader run holds while it walks: the document and the library's own
// reference to the stream, both released when the run ends.
struct LoadedDocument {
  IXMLDOMDocument2Ptr document;
  _variant_t stream;
};

// Rewinds the stream (not null) and loads it: 1 when loaded, 0 when the
// document cannot be created or does not load; everything obtained is then
// released. A failing checked call of the configuration or the loading
// raises, and reaches the host (error_policy.h).
int LoadPrintSchemaDocument(IStream* stream, LoadedDocument& loaded);

}  // namespace qoptpc
