// The stand-in's WSTR, which reaches a unit through afxstr.h; the platform
// writes OLESTR.
// expect: [^ ]*WSTR_is_the_stand_ins_write_OLESTR[^ ]* was not declared
#include <afxstr.h>

CString WideLiteralProbe() { return CString(WSTR("psk:Collated")); }
