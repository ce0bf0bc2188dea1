// Stand-in extension: how many allocations the stand-in could not make.
//
// The stand-in answers a failed allocation the way the system does, with a
// null BSTR, a null task memory block or E_OUTOFMEMORY, and a caller that
// follows the rules may absorb some of those answers (an element reader
// leaves its element out). A host that must never take such an answer for
// a whole one compares the count before and after its work. Counted are
// the stand-in's own allocations at the C allocator (BSTRs, task memory)
// and libxml2's through the DOM; operator new reports its failures itself,
// through the new handler.
#pragma once

#include <wtypes.h>

// Failed allocations over all threads since the process started. A
// difference taken across a call also holds other threads' failures, so
// it errs towards out of memory, never towards a whole answer.
extern "C" QO_PLATFORM_API unsigned long QoFailedAllocations();
