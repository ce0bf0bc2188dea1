# For the scripts that compile a one-line file including QoPTPCParser.h:
# checks CXX, INCLUDES (folders joined by '|') and WORK, writes the file, and
# gives compile(FLAGS...), which sets `status` and `out`, and
# expect_only_message(TEXT WHAT), which fails unless the last compile stopped
# at TEXT with no other error.
include(${CMAKE_CURRENT_LIST_DIR}/compiler_args.cmake)
qo_require_variables(CXX INCLUDES WORK)

file(MAKE_DIRECTORY "${WORK}")
set(source "${WORK}/includes_the_header.cpp")
file(WRITE "${source}" "#include <QoPTPCParser.h>\n")

function(compile)
  execute_process(
    COMMAND "${CXX}" -fsyntax-only ${ARGN} ${include_flags} "${source}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect_only_message text what)
  if(status EQUAL 0)
    message(FATAL_ERROR "the header compiled ${what}")
  endif()
  string(FIND "${out}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}, the compile failed without the header's message:\n${out}")
  endif()
  string(REGEX MATCHALL "error:" errors "${out}")
  list(LENGTH errors error_count)
  if(NOT error_count EQUAL 1)
    message(FATAL_ERROR "${what}, the compile gave ${error_count} errors, not the message alone:\n${out}")
  endif()
endfunction()
