# Run by `cmake --install` of the Windows build, after the binaries are in
# place: each of QO_SPLIT_BINARIES in bin/ has its debug information copied
# to <name>.debug beside it, is stripped, and names that file in its
# .gnu_debuglink section, where gdb looks for it.
foreach(name IN LISTS QO_SPLIT_BINARIES)
  set(bin "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
  foreach(step
      "${QO_OBJCOPY};--only-keep-debug;${name};${name}.debug"
      "${QO_STRIP};--strip-all;${name}"
      "${QO_OBJCOPY};--add-gnu-debuglink=${name}.debug;${name}")
    execute_process(COMMAND ${step} WORKING_DIRECTORY ${bin}
      RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${step} in ${bin} failed: ${error}")
    endif()
  endforeach()
  message(STATUS "Split debug information: ${bin}/${name}.debug")
endforeach()
