# The version the build sets is the changelog's latest release, dated, below
# an Unreleased section that is there for what comes next, as Keep a
# Changelog has it.
#
#   cmake -DCHANGELOG=<CHANGELOG.md> -DVERSION=<x.y.z> -P changelog_release.cmake
foreach(var CHANGELOG VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(READ "${CHANGELOG}" changelog)
string(REGEX MATCH "\n## \\[([^]\n]*)\\][^\n]*\n" first "${changelog}")
if(NOT CMAKE_MATCH_1 STREQUAL "Unreleased")
  message(FATAL_ERROR "the first section is '${CMAKE_MATCH_1}', not Unreleased")
endif()
string(FIND "${changelog}" "${first}" at)
string(LENGTH "${first}" length)
math(EXPR at "${at} + ${length}")
string(SUBSTRING "${changelog}" ${at} -1 rest)
string(REGEX MATCH "\n## \\[([^]\n]*)\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\n" release "${rest}")
if(NOT CMAKE_MATCH_1 STREQUAL "${VERSION}")
  message(FATAL_ERROR "the latest dated release is '${CMAKE_MATCH_1}', the build's version ${VERSION}")
endif()
message(STATUS "${VERSION} released ${CMAKE_MATCH_2}")
