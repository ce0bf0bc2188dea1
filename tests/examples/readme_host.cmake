# The smallest host, which the README shows whole: it must be the file the
# build compiles, and it must print what the example ticket holds (two copies,
# duplexed on the long edge).
#
#   cmake -DHOST=<program> -DSOURCE=<its .cpp> -DREADME=<README.md> -DTICKET=<print-ticket.xml>
#         -P readme_host.cmake
foreach(var HOST SOURCE README TICKET)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(READ "${README}" readme)
file(READ "${SOURCE}" source)
string(FIND "${readme}" "```cpp\n${source}```\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md does not show ${SOURCE} as it is")
endif()

execute_process(COMMAND "${HOST}" "${TICKET}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "copies 2, duplex 2\n")
  message(FATAL_ERROR "the host answered ${status}: [${out}] ${err}")
endif()
