// What became of a document, told the same way by every command: lines on
// standard error for people, and the members that open each JSON line
// about one file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "load_check.h"
#include "output.h"

namespace ptpc {

// The members, without braces, that tell the fate of the file named
// `jsonName` (a JSON string already): "file":NAME, then for a document
// that loaded "loaded":true,"kind":KIND (null when not Print Schema),
// "root":NAME,"warnings":[...], and for one that did not
// "loaded":false,"line":L,"column":C,"reason":R.
std::string FateMembers(const std::string& jsonName, const Verdict& verdict);
// ,"error":REASON: the command has no answer for the file.
std::string ErrorMember(std::string_view reason);

// The lines for standard error: the parser's "FILE:LINE:COLUMN: REASON"
// for a document that did not load, "FILE: warning: ..." for each warning
// of one that did.
std::vector<std::string> FateLines(const std::string& shownName, const Verdict& verdict);
// "FILE: warning: TEXT".
std::string WarningLine(const std::string& shownName, const std::string& text);

// Why a document that loaded is not of the kind `wanted`; nothing for one
// of that kind, or one that did not load.
std::optional<std::string> WrongKindOf(const Verdict& verdict, Kind wanted);

// For the commands that answer from a document of one kind (features,
// diff, validate): appends the document's lines for standard error to
// `complaints`, and is false when it cannot be answered from (it did not
// load, or is of another kind), with "FILE: the root element is ..." among
// those lines and, when `json`, its fate line in `lines`.
bool Answerable(const Verdict& verdict, Kind wanted, const std::string& shownName,
                const std::string& jsonName, bool json, std::vector<std::string>& complaints,
                Draft& lines);

}  // namespace ptpc
