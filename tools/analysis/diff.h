// What differs between the records of two tickets or of two capabilities
// documents, for ptpc diff and the Python module alike.
#pragma once

#include <QoPTPCParser.h>

#include <optional>
#include <string>
#include <vector>


namespace ptpc {

enum class ChangeKind { Changed, Added, Removed, Moved };

// One side of a change: where in the JSON form of its record (a JSON
// pointer), and what stands there.
struct ChangeSide {
  std::string path;
  std::string value;                   // JSON text; empty for a move
  std::optional<std::string> keyword;  // the option keyword behind a code
};

struct Change {
  ChangeKind kind;
  std::string text;             // the line for people
  std::optional<ChangeSide> a;  // absent when added
  std::optional<ChangeSide> b;  // absent when removed
};

// The changes from `a` to `b`: the fixed fields first, in declaration
// order, then each list in document order. Items are matched by name (the
// nth of a name with the nth); an option removed and another added between
// the same neighbours read as that option renamed. None when the records
// are equal (mediaSizes, made from the features, differs only with them).
std::vector<Change> DiffRecords(const PrintTicketData& a, const PrintTicketData& b);
std::vector<Change> DiffRecords(const PrintCapabilitiesData& a, const PrintCapabilitiesData& b);

// The change as one JSON object of its line: "files" (`files`, a JSON array
// already), "change", "a" and "b" (path, value, keyword), "message".
std::string ChangeJson(const Change& change, const std::string& files);

}  // namespace ptpc
