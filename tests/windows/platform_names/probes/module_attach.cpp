// The stand-in's start-up of an application object, which afxwin.h keeps
// out of reach (even through the object, by its argument's class).
// expect: [^ ]*QoModuleAttach[^ ]* was not declared
#include <afxwin.h>

void ModuleAttachProbe(CWinApp& app) { QoModuleAttach(app); }
