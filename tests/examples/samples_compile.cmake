# Every C++ sample that a reader may copy compiles as written: each block of
# README.md fenced as ```cpp, whole, and the example at the top of
# QoPTPCParser.h (its comment lines indented by three spaces), as the body of
# a function of an LPCWSTR `path` that returns an HRESULT. The plain compiler,
# against the library's interface include folders, as a host builds.
#
#   cmake -DCXX=<compiler> -DINCLUDES=<dir>|<dir>... -DREADME=<README.md>
#         -DHEADER=<QoPTPCParser.h> -DWORK=<dir> -P samples_compile.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/compiler_args.cmake)
qo_require_variables(CXX INCLUDES README HEADER WORK)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

set(failures "")
function(compile_sample name text)
  set(source "${WORK}/${name}.cpp")
  file(WRITE "${source}" "${text}")
  execute_process(COMMAND "${CXX}" -std=c++20 -fsyntax-only ${include_flags} "${source}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    set(failures "${failures}\n${name} (${source}):\n${out}" PARENT_SCOPE)
  endif()
endfunction()

# The README's blocks, one translation unit each.
file(READ "${README}" readme)
set(count 0)
while(TRUE)
  string(FIND "${readme}" "\n```cpp\n" start)
  if(start EQUAL -1)
    break()
  endif()
  math(EXPR start "${start} + 8")
  string(SUBSTRING "${readme}" ${start} -1 readme)
  string(FIND "${readme}" "\n```" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "README.md: a ```cpp block is not closed")
  endif()
  string(SUBSTRING "${readme}" 0 ${end} block)
  string(SUBSTRING "${readme}" ${end} -1 readme)
  math(EXPR count "${count} + 1")
  compile_sample(readme_${count} "${block}\n")
endwhile()
if(count EQUAL 0)
  message(FATAL_ERROR "README.md has no ```cpp block: the check would check nothing")
endif()

# The header's example: the "//   " lines before `#pragma once`.
file(READ "${HEADER}" header)
string(FIND "${header}" "#pragma once" top)
string(SUBSTRING "${header}" 0 ${top} header)
set(body "")
while(NOT header STREQUAL "")
  string(FIND "${header}" "\n" end)
  if(end EQUAL -1)
    set(line "${header}")
    set(header "")
  else()
    string(SUBSTRING "${header}" 0 ${end} line)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${header}" ${end} -1 header)
  endif()
  string(FIND "${line}" "//   " indented)
  if(indented EQUAL 0)
    string(SUBSTRING "${line}" 5 -1 code)
    string(APPEND body "  ${code}\n")
  endif()
endwhile()
if(body STREQUAL "")
  message(FATAL_ERROR "${HEADER} shows no example: the check would check nothing")
endif()
compile_sample(header_example
  "#include <QoPTPCParser.h>\n\nHRESULT Example(LPCWSTR path) {\n${body}  return S_OK;\n}\n")

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "samples that do not compile:${failures}")
endif()
message(STATUS "${count} README blocks and the header's example compile")
