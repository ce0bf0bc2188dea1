# The Windows header against an MSVC host: compiled as MSVC would see it
# (_MSC_VER defined), it must stop at its own message and nothing else; with
# QOPTPC_BUILT_WITH_HOST_TOOLCHAIN that refusal is gone; and as mingw-w64 g++
# compiles it, the folders given hold everything it needs. Run by ctest on
# the source folders and by scripts/test-windows on the packaged include/:
#   cmake -DCXX=<mingw g++> -DINCLUDES=<dir>|<dir>... -DWORK=<dir> -P header_refuses_msvc.cmake
foreach(var CXX INCLUDES WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

string(REPLACE "|" ";" include_dirs "${INCLUDES}")
set(include_flags)
foreach(dir IN LISTS include_dirs)
  list(APPEND include_flags "-I${dir}")
endforeach()

file(MAKE_DIRECTORY "${WORK}")
set(source "${WORK}/includes_the_header.cpp")
file(WRITE "${source}" "#include <QoPTPCParser.h>\n")
set(refusal "QoPTPCParser.h: QoPTPCParser.dll is built with mingw-w64 g++")

function(compile)
  execute_process(
    COMMAND "${CXX}" -std=c++20 -fsyntax-only ${ARGN} ${include_flags} "${source}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

compile()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the header does not compile with ${CXX}:\n${out}")
endif()

compile(-D_MSC_VER=1930)
if(status EQUAL 0)
  message(FATAL_ERROR "the header compiled for MSVC")
endif()
string(FIND "${out}" "${refusal}" at)
string(REGEX MATCHALL "error:" errors "${out}")
list(LENGTH errors error_count)
if(at EQUAL -1 OR NOT error_count EQUAL 1)
  message(FATAL_ERROR "for MSVC the header did not stop at its message alone:\n${out}")
endif()

compile(-D_MSC_VER=1930 -DQOPTPC_BUILT_WITH_HOST_TOOLCHAIN)
string(FIND "${out}" "${refusal}" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "QOPTPC_BUILT_WITH_HOST_TOOLCHAIN did not lift the refusal:\n${out}")
endif()
message(STATUS "For MSVC the header stops at its message")
