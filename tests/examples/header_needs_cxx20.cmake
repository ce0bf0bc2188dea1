# A host compiled as C++17 must stop at the header's own message, not at an
# error deep inside a header it includes. The same one-line file compiled as
# C++20 shows that the include path is right and the message is not there
# for another reason.
#
#   cmake -DCXX=<compiler> -DINCLUDES=<dir>|<dir>... -DWORK=<dir> -P header_needs_cxx20.cmake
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

function(compile standard)
  execute_process(
    COMMAND "${CXX}" -std=${standard} -fsyntax-only ${include_flags} "${source}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

compile(c++20)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the header does not compile as C++20:\n${out}")
endif()

compile(c++17)
if(status EQUAL 0)
  message(FATAL_ERROR "the header compiled as C++17")
endif()
string(FIND "${out}" "QoPTPCParser.h needs C++20 (compile with -std=c++20" at)
if(at EQUAL -1)
  message(FATAL_ERROR "C++17 failed without the header's message:\n${out}")
endif()
string(REGEX MATCHALL "error:" errors "${out}")
list(LENGTH errors error_count)
if(NOT error_count EQUAL 1)
  message(FATAL_ERROR "C++17 gave ${error_count} errors, not the message alone:\n${out}")
endif()
message(STATUS "C++17 stops at: ${out}")
