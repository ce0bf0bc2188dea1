# Fails when a test program lists a case whose parameter gtest shows as raw
# bytes: the table's struct wants a PrintTo that names the case.
#
#   cmake -DPROGRAMS=<program>|<program>... -P cases_named.cmake
if(NOT DEFINED PROGRAMS)
  message(FATAL_ERROR "PROGRAMS is not set")
endif()
string(REPLACE "|" ";" programs "${PROGRAMS}")
set(unnamed)
foreach(program IN LISTS programs)
  execute_process(COMMAND "${program}" --gtest_list_tests
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} --gtest_list_tests failed (${status}): ${err}")
  endif()
  string(REGEX MATCHALL "[^\n]*GetParam\\(\\) = [0-9]+-byte object <[^\n]*" found "${out}")
  foreach(line IN LISTS found)
    string(REGEX REPLACE " *# GetParam.*" "" line "${line}")
    list(APPEND unnamed "${program}: ${line}")
  endforeach()
endforeach()
if(unnamed)
  list(JOIN unnamed "\n  " lines)
  message(FATAL_ERROR "cases that gtest shows only as bytes:\n  ${lines}")
endif()
