// Windows test support: who hears that a test needs the stand-in.
#pragma once

#include <qo_failpoint.h>

// The handler runs on the thread of the test that arms a failpoint.
extern "C" QO_PLATFORM_API void QoTestOnStandInNeeded(void (*handler)());
