// Text that is safe to write to a terminal: the characters that a terminal
// acts on, or that a line reader takes for a line break, are written as the
// escapes JSON uses for them, the same in every text view.
#pragma once

#include <afxstr.h>

#include <string>
#include <string_view>

namespace ptpc {

// U+0000-U+001F, U+007F, U+0080-U+009F, U+2028, U+2029: C0 and C1 controls
// move the cursor or start a terminal's command (U+009B as ESC [ does), the
// last two end a line for JavaScript and some editors.
bool IsEscaped(WCHAR unit);
// Whether UTF-8 text holds one of those characters.
bool HoldsEscaped(std::string_view text);

// The text with each of those characters as "\t", "\n", "\r", "\b", "\f",
// else "\u00XX" or "\u2028"; a lone surrogate, or bytes that are not UTF-8,
// become U+FFFD, which is all a terminal could show of them.
std::string Escaped(const CString& text);
std::string Escaped(std::string_view text);
// The same between double quotes, with `"` and `\` escaped too.
std::string Quoted(const CString& text);
std::string Quoted(std::string_view text);

}  // namespace ptpc
