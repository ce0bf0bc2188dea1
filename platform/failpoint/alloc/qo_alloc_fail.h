// Allocation failure injection for test programs. Linking the qo_alloc_fail
// library replaces the global operator new of the whole process; while armed
// on a thread, the nth allocation made on that thread (and with `persistent`
// every later one) throws std::bad_alloc.
#pragma once

void QoAllocFailArm(unsigned long nth, bool persistent);
void QoAllocFailDisarm();
// Allocations seen and failures thrown on this thread since arming.
unsigned long QoAllocFailCalls();
unsigned long QoAllocFailFired();
