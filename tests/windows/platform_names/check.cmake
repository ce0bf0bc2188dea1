# Every translation unit of src/ compiled for Windows against mingw-w64's
# own COM, OLE Automation, compiler COM support and MSXML headers, with of
# the stand-in only the headers named in stand_in_headers.txt (the framework
# names no mingw-w64 header declares): a name that the stand-in offers and
# the platform does not, such as a member _bstr_t lacks, fails here though
# the windows preset, which builds against the stand-in's comutil.h, takes
# it. Each unit must also reach no header under platform/ by a path of its
# own. Run by ctest, and by hand:
#   cmake -DCXX=<mingw-w64 g++> -DSOURCE_DIR=<root> -DWORK=<dir> -P check.cmake
# With -DPROBES=<dir>, compiles instead each .cpp there, whose line
# "// expect: <regex>" names the error it must fail with: the proof that the
# check catches what it is for.
foreach(var CXX SOURCE_DIR WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
if(CXX STREQUAL "")
  message(STATUS "skipped: no mingw-w64 cross-compiler")
  return()
endif()

# Only the listed headers, copied, so that their neighbours are out of reach.
set(headers "${WORK}/include")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${headers}" "${WORK}/deps")
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/stand_in_headers.txt" listed REGEX "^[^#]")
foreach(header IN LISTS listed)
  file(COPY "${SOURCE_DIR}/${header}" DESTINATION "${headers}")
endforeach()

# WSTR is defined ahead of qo_win32.h, whose definition then stays out, as
# an unknown name: a use of it fails as the platform would fail it.
set(flags -std=c++20 -fsyntax-only -Wall -Wextra -Werror -DQOPTPCPARSER_BUILDING
  "-DWSTR(text)=WSTR_is_the_stand_ins_write_OLESTR"
  "-I${SOURCE_DIR}/src" "-I${SOURCE_DIR}/include" "-I${headers}")

# Compiles `units` three at a time (one pipeline runs its commands at once;
# the compilers read no input); sets `failed` to those that did not compile.
function(compile_all)
  set(failed)
  set(batch)
  set(units ${ARGN})
  list(LENGTH units left)
  foreach(unit IN LISTS units)
    list(APPEND batch ${unit})
    math(EXPR left "${left} - 1")
    list(LENGTH batch size)
    if(size LESS 3 AND left GREATER 0)
      continue()
    endif()
    set(commands)
    foreach(source IN LISTS batch)
      string(MAKE_C_IDENTIFIER "${source}" name)
      list(APPEND commands COMMAND "${CXX}" ${flags} -MD -MF "${WORK}/deps/${name}.d" "${source}")
    endforeach()
    execute_process(${commands} RESULTS_VARIABLE results OUTPUT_QUIET ERROR_QUIET)
    foreach(source result IN ZIP_LISTS batch results)
      if(NOT result EQUAL 0)
        list(APPEND failed ${source})
      endif()
    endforeach()
    set(batch)
  endforeach()
  set(failed ${failed} PARENT_SCOPE)
endfunction()

# The output of one unit alone, for the report.
function(errors_of source)
  execute_process(COMMAND "${CXX}" ${flags} "${source}" OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(out "${out}" PARENT_SCOPE)
endfunction()

if(DEFINED PROBES)
  file(GLOB probes "${PROBES}/*.cpp")
  if(NOT probes)
    message(FATAL_ERROR "no probe in ${PROBES}")
  endif()
  foreach(probe IN LISTS probes)
    file(STRINGS "${probe}" expect REGEX "^// expect: ")
    string(REGEX REPLACE "^// expect: " "" expect "${expect}")
    errors_of("${probe}")
    if(NOT out MATCHES "error: ${expect}")
      message(FATAL_ERROR "${probe} did not fail with \"${expect}\":\n${out}")
    endif()
  endforeach()
  message(STATUS "each probe failed as it should")
  return()
endif()

file(GLOB_RECURSE units "${SOURCE_DIR}/src/*.cpp")
compile_all(${units})
set(report "")
foreach(source IN LISTS failed)
  errors_of("${source}")
  string(APPEND report "${source}:\n${out}\n")
endforeach()

# A unit that reached the stand-in by a path of its own, past the list.
foreach(source IN LISTS units)
  string(MAKE_C_IDENTIFIER "${source}" name)
  if(NOT EXISTS "${WORK}/deps/${name}.d")
    continue()
  endif()
  file(READ "${WORK}/deps/${name}.d" deps)
  string(REPLACE "\\\n" " " deps "${deps}")
  string(REGEX MATCHALL "[^ \t\n]+" deps "${deps}")
  foreach(dep IN LISTS deps)
    get_filename_component(dep "${dep}" ABSOLUTE BASE_DIR "${SOURCE_DIR}")
    string(FIND "${dep}" "${SOURCE_DIR}/platform/" at)
    if(at EQUAL 0)
      string(APPEND report "${source} includes ${dep}, which is not in the list\n")
    endif()
  endforeach()
endforeach()

if(NOT report STREQUAL "")
  message(FATAL_ERROR "src/ against the platform's own headers:\n${report}")
endif()
list(LENGTH units count)
message(STATUS "${count} units of src/ compile against mingw-w64's headers")
