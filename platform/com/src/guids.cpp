// The identifiers of the interfaces that the COM runtime and the streams
// offer; the DOM defines its own (dom_guids.cpp).
#include <objbase.h>
#include <objidl.h>
#include <qo_guid.h>

using qo::MakeGuid;

extern "C" {
const GUID GUID_NULL = MakeGuid(0, 0, 0, 0, 0);
const IID IID_IUnknown = MakeGuid(0x00000000, 0x0000, 0x0000, 0xC000, 0x000000000046);
const IID IID_IClassFactory = MakeGuid(0x00000001, 0x0000, 0x0000, 0xC000, 0x000000000046);
const IID IID_IDispatch = MakeGuid(0x00020400, 0x0000, 0x0000, 0xC000, 0x000000000046);
const IID IID_IErrorInfo = MakeGuid(0x1CF2B120, 0x547D, 0x101B, 0x8E65, 0x08002B2BD119);
const IID IID_ICreateErrorInfo = MakeGuid(0x22F03340, 0x547D, 0x101B, 0x8E65, 0x08002B2BD119);
const IID IID_ISupportErrorInfo = MakeGuid(0xDF0B3D60, 0x548F, 0x101B, 0x8E65, 0x08002B2BD119);
const IID IID_ISequentialStream = MakeGuid(0x0C733A30, 0x2A1C, 0x11CE, 0xADE5, 0x00AA0044773D);
const IID IID_IStream = MakeGuid(0x0000000C, 0x0000, 0x0000, 0xC000, 0x000000000046);
}
