# The Windows header against an MSVC host: compiled as MSVC would see it
# (_MSC_VER defined), it must stop at its own message and nothing else; with
# QOPTPC_BUILT_WITH_HOST_TOOLCHAIN that refusal is gone; and as mingw-w64 g++
# compiles it, the folders given hold everything it needs. Run by ctest on
# the source folders and by scripts/test-windows on the packaged include/:
#   cmake -DCXX=<mingw g++> -DINCLUDES=<dir>|<dir>... -DWORK=<dir> -P header_refuses_msvc.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/header_probe.cmake)
set(refusal "QoPTPCParser.h: QoPTPCParser.dll is built with mingw-w64 g++")

compile(-std=c++20)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the header does not compile with ${CXX}:\n${out}")
endif()

compile(-std=c++20 -D_MSC_VER=1930)
expect_only_message("${refusal}" "for MSVC")

compile(-std=c++20 -D_MSC_VER=1930 -DQOPTPC_BUILT_WITH_HOST_TOOLCHAIN)
string(FIND "${out}" "${refusal}" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "QOPTPC_BUILT_WITH_HOST_TOOLCHAIN did not lift the refusal:\n${out}")
endif()
message(STATUS "For MSVC the header stops at its message")
