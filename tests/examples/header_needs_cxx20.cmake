# A host compiled as C++17 must stop at the header's own message, not at an
# error deep inside a header it includes. The same one-line file compiled as
# C++20 shows that the include path is right and the message is not there
# for another reason.
#
#   cmake -DCXX=<compiler> -DINCLUDES=<dir>|<dir>... -DWORK=<dir> -P header_needs_cxx20.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/header_probe.cmake)

compile(-std=c++20)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the header does not compile as C++20:\n${out}")
endif()

compile(-std=c++17)
expect_only_message("QoPTPCParser.h needs C++20 (compile with -std=c++20" "as C++17")
message(STATUS "C++17 stops at: ${out}")
