// The library's application object: at load it brings in the resource
// module and refuses to start without it; at unload it releases it.
#pragma once

#include <afxwin.h>

class CPTPCParserApp : public CWinApp {
 public:
  CPTPCParserApp();
  ~CPTPCParserApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  HMODULE m_hResourceDll = nullptr;

  DECLARE_MESSAGE_MAP()
};
