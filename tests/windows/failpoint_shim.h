// Failure injection for the test programs on Windows, through the failpoint
// interface of the stand-in (qo_failpoint.h), against the system's own COM,
// OLE Automation and MSXML 6.
//
// The system's DOM objects cannot be told to fail, so each one that the
// library or a test obtains comes wrapped in a forwarding object of ours
// (dom_wrappers.h) that evaluates the failpoint of the call and otherwise
// passes it on. The wrappers get in through the import tables of the test
// program and of QoPTPCParser.dll: CoCreateInstance of DOMDocument60 hands
// out a wrapped document, SHCreateMemStream a wrapped stream, and OleRun,
// the BSTR allocations, VariantCopy and MultiByteToWideChar evaluate their
// failpoints before the system's functions run. QoLiveObjects counts the
// live wrappers; BSTRs are not counted (QoLiveBstrs stays 0), since the
// system's DOM allocates those it returns out of sight.
#pragma once

#include <qo_failpoint.h>

// Points the imports of the program and of the library, if loaded, at the
// interceptors. Once, before the first test.
void QoTestInterceptPlatform();
