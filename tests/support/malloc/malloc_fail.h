// Allocation failure at the C allocator, for this test program: it replaces
// malloc, calloc, realloc, the aligned allocations and free of the whole
// process (libxml2's allocations, BSTRs and operator new's included) with
// glibc's own, counting live blocks over all threads. While armed on a
// thread, the nth allocation made on that thread (and with `persistent`
// every later one) answers null.
#pragma once

namespace qo_malloc {

void Arm(unsigned long nth, bool persistent);
// The failures answered on this thread since arming; disarms it.
unsigned long Disarm();
// Blocks allocated and not yet freed, by every thread.
long Live();

}  // namespace qo_malloc
