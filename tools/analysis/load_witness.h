// The verdict on a document (loaded, or why not) that belongs to the very
// load whose record the tool prints.
#pragma once

#include <windows.h>

#include <optional>

#include "load_check.h"

namespace ptpc {

// For as long as it lives, the library's documents are seen as it loads
// them: a class object registered for CLSID_DOMDocument60 hands every
// creation on to the platform's own and keeps the document it made, so
// that the verdict the tool reports is the library's own. With the
// stand-in each document is parsed once; with the system's DOM on Windows
// the tool loads it once more itself, and the two loads must agree. Each
// thread's reads are seen apart, so that several threads can read at once
// under one witness.
class LoadWitness {
 public:
  // Raises _com_error when the class object cannot be registered.
  LoadWitness();
  LoadWitness(const LoadWitness&) = delete;
  LoadWitness& operator=(const LoadWitness&) = delete;
  ~LoadWitness();
};

// What is known before the library reads `stream`: on Windows the tool's
// own load; nothing with the stand-in. The witness forgets what it saw.
std::optional<Verdict> BeginRead(IStream* stream);
// The verdict once the library has read: the witness's account of the one
// document the library loaded. Out of memory leaves as std::bad_alloc or
// _com_error(E_OUTOFMEMORY); a library that made no document, or more than
// one, or never loaded it, and a tool's own load that disagrees with the
// library's, leave as Trouble.
Verdict EndRead(const std::optional<Verdict>& checked);
// Lets go of what the witness saw of a read that ended in an exception, so
// that the document is not kept alive by the thread until its next read
// (or for ever, when the thread ends first).
void AbandonRead() noexcept;

// Runs `read`, a call of the library on `stream`, and gives the verdict of
// the load behind its record.
template <class Read>
Verdict ReadAndJudge(IStream* stream, Read&& read) {
  std::optional<Verdict> checked = BeginRead(stream);
  try {
    read();
  } catch (...) {
    AbandonRead();
    throw;
  }
  return EndRead(checked);
}

}  // namespace ptpc
