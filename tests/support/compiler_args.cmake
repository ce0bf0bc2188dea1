# For the scripts that run a compiler on sources of their own: fails unless
# each variable named is set, and turns INCLUDES (folders joined by '|')
# into `include_flags`.
function(qo_require_variables)
  foreach(var IN LISTS ARGN)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "${var} is not set")
    endif()
  endforeach()
endfunction()

string(REPLACE "|" ";" qo_include_dirs "${INCLUDES}")
set(include_flags)
foreach(dir IN LISTS qo_include_dirs)
  list(APPEND include_flags "-I${dir}")
endforeach()
