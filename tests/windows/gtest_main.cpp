// main of the test programs on Windows: the tests run against the system's
// COM and DOM, reached through the wrappers that make the stand-in's
// failpoints work here too (failpoint_shim.h).
#include <gtest/gtest.h>

#include "failpoint_shim.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QoTestInterceptPlatform();
  return RUN_ALL_TESTS();
}
