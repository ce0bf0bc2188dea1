// The strings that the resource module QoPTPCParserRes carries, by id, for
// a host that reads them:
//   HMODULE res = GetModuleHandleW(WSTR("QoPTPCParserRes.dll"));
//   WCHAR version[32];
//   LoadStringW(res, IDS_QOPTPC_VERSION, version, 32);
#pragma once

#define IDS_QOPTPC_PRODUCT_NAME 1u  // "QoPTPCParser"
#define IDS_QOPTPC_VERSION 2u       // the version, "0.1.0"
#define IDS_QOPTPC_DESCRIPTION 3u   // "Print Schema reader"
