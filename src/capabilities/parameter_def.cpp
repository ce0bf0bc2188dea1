/*
 * Reads a parameter definition the way a feature is read.
 */
#include "capabilities/capabilities_steps.h"
#include "schema/feature_like.h"

namespace qoptpc {

int ReadParameterDef(IXMLDOMNode* node, std::vector<SchemaParameterDef>& list) {
  return ReadFeatureLike(node, list);
}

}  // namespace qoptpc
