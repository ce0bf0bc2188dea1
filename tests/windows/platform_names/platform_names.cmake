# qo_platform_names_tests(NAME CXX LABELS): the test NAME runs check.cmake
# over src/ with the compiler CXX, NAME_probes its probes; with an empty
# CXX (no cross-compiler here) both report themselves skipped.
function(qo_platform_names_tests name cxx labels)
  set(check ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check.cmake)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DCXX=${cxx} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name} -P ${check})
  add_test(NAME ${name}_probes COMMAND ${CMAKE_COMMAND} -DCXX=${cxx}
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name}_probes
    -DPROBES=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/probes -P ${check})
  set_tests_properties(${name} ${name}_probes PROPERTIES
    LABELS "${labels}" SKIP_REGULAR_EXPRESSION "skipped: no mingw-w64 cross-compiler")
endfunction()
