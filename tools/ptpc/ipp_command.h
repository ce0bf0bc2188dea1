// ptpc ipp: a ticket as IPP job attributes or lp's options, a capabilities
// document as an IPP printer (tools/ipp holds the mapping).
#pragma once

#include <cstdio>

#include "commands.h"
#include "output.h"

namespace ptpc {

// job: each ticket's attributes, 1 when --caps leaves values out; printer:
// the printer's attributes. 2 for trouble, a document that does not load or
// is of the wrong kind among it.
int RunIpp(const Options& options, Output& out, std::FILE* err) noexcept;

}  // namespace ptpc
