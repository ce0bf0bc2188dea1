// XML's white space, as every reader of the DOM's input tells it.
#pragma once

namespace qo::dom {

inline constexpr bool IsXmlBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace qo::dom
