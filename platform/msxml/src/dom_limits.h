// The DOM's own bounds on a document's structure, whatever libxml2's
// process-wide settings are. libxml2 compares each attribute and namespace
// declaration of a start tag with every earlier one, and looks each prefix
// up among the declarations in scope one by one; these bounds keep every
// load within 100 ms per MB, far above what any Print Schema document uses
// (a few attributes per element, a handful of declarations).
#pragma once

#include <cstddef>

namespace qo::dom {

// Elements open at once; the readers above the DOM recurse this deep.
inline constexpr std::size_t kDeepest = 256;
// Attributes of one start tag, namespace declarations not counted.
inline constexpr std::size_t kMostAttributes = 256;
// Namespace declarations of one start tag.
inline constexpr std::size_t kMostDeclarations = 64;
// Namespace declarations of the open elements and the tag being read.
inline constexpr std::size_t kMostInScope = 128;

// The text of one node, a CDATA section's included: none may come near the
// 32-bit lengths of the tree and of BSTRs. libxml2's own, lower bound on a
// single construct is libxml::kLongestConstruct.
inline constexpr std::size_t kLongestNodeText = std::size_t{1} << 30;

// Children of one element or of the document: the tree counts them in 32
// bits.
inline constexpr std::size_t kMostChildren = 0xFFFFFFFF;

enum class Limit { Depth, Attributes, Declarations, InScope, Children };

}  // namespace qo::dom
