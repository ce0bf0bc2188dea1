// MSXML 6 as the library uses it. The toolchain declares the DOM interfaces
// in msxml2.h but has neither this header nor the two identifiers below in
// its import libraries; they are defined here once per module (selectany).
#pragma once

#include <windows.h>

#include <msxml2.h>

extern "C" {
// {88D96A05-F192-11D4-A65F-0040963251E5}
__attribute__((selectany)) extern const CLSID CLSID_DOMDocument60 = {
    0x88d96a05, 0xf192, 0x11d4, {0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5}};
// {2933BF95-7B36-11D2-B20E-00C04F983E60}
__attribute__((selectany)) extern const IID IID_IXMLDOMDocument2 = {
    0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};
}
