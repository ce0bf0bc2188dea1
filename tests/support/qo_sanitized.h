// QO_SANITIZED is 1 in a build under the address sanitizer, whose shadow
// memory a test of the process's own memory cannot count around.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QO_SANITIZED 1
#endif
#endif
