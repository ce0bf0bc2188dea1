# Checks QoPTPCParser.dll's tables as objdump -p prints them: every DLL it
# imports from is the system's own, and it exports exactly the two entry
# points, each by name. Run by ctest on the build's DLL, and by
# scripts/test-windows on the packaged one:
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DDLL=QoPTPCParser.dll -P dll_tables.cmake
cmake_minimum_required(VERSION 3.18)
foreach(variable OBJDUMP DLL)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "dll_tables.cmake: -D${variable}=... is missing")
  endif()
endforeach()

# The C runtime is msvcrt.dll with the toolchain's default runtime, the
# api-ms-win-crt-* set with the UCRT one.
set(system_dlls kernel32.dll msvcrt.dll ole32.dll oleaut32.dll user32.dll shlwapi.dll)
set(entry_points getPrintCapabilities getPrintTicket)

execute_process(COMMAND ${OBJDUMP} -p ${DLL}
  OUTPUT_VARIABLE dump ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed: ${error}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${dump}")
set(imports)
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "DLL Name: *" "" name "${line}")
  string(STRIP "${name}" name)
  string(TOLOWER "${name}" name)
  list(APPEND imports ${name})
  if(NOT name IN_LIST system_dlls AND NOT name MATCHES "^api-ms-win-crt-.*\\.dll$")
    list(APPEND foreign ${name})
  endif()
endforeach()
if(NOT imports)
  message(FATAL_ERROR "${DLL}: no import table found in objdump's output")
endif()
if(foreign)
  message(FATAL_ERROR "${DLL} imports from DLLs that are not the system's: ${foreign}")
endif()

# The names follow "[Ordinal/Name Pointer] Table", one "[ n] name" a line;
# the export address table's size counts every export, named or not.
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" names_at)
if(names_at EQUAL -1)
  message(FATAL_ERROR "${DLL}: no export names found in objdump's output")
endif()
string(SUBSTRING "${dump}" ${names_at} -1 names_part)
string(REGEX MATCHALL "\n\t\\[ *[0-9]+\\] [^\n]+" name_lines "${names_part}")
set(exports)
foreach(line IN LISTS name_lines)
  string(REGEX REPLACE "^\n\t\\[ *[0-9]+\\] " "" name "${line}")
  list(APPEND exports ${name})
endforeach()
list(SORT exports)
if(NOT exports STREQUAL entry_points)
  message(FATAL_ERROR "${DLL} exports '${exports}', expected '${entry_points}'")
endif()
if(NOT dump MATCHES "Export Address Table[ \t]+([0-9a-fA-F]+)\n")
  message(FATAL_ERROR "${DLL}: no export address table size in objdump's output")
endif()
math(EXPR all_exports "0x${CMAKE_MATCH_1}")
list(LENGTH exports named)
if(NOT all_exports EQUAL named)
  message(FATAL_ERROR "${DLL} has ${all_exports} exports, ${named} of them by name")
endif()
message(STATUS "${DLL}: imports ${imports}; exports ${exports}")
