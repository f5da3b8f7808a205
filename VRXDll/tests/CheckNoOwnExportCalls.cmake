cmake_policy(SET CMP0057 NEW)
# Fails when an object of a library's core refers to one of the library's exported names
# that it does not define itself: code inside the library calls the internal functions,
# never its own exports.
#   -DNM=<nm> -DARCHIVE=<static library> -DEXPORTS=<name,name,...>
execute_process(COMMAND ${NM} -u ${ARCHIVE}
                OUTPUT_VARIABLE output RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${ARCHIVE}: ${errors}")
endif()
string(REPLACE "," ";" exports "${EXPORTS}")
string(REPLACE "\n" ";" lines "${output}")
set(object "")
set(calls "")
foreach(line IN LISTS lines)
  # "<member>.o:" starts a member; "                 U <name>" is one undefined name.
  if(line MATCHES "^(.+\\.o):$")
    set(object "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ *U ([A-Za-z_][A-Za-z0-9_]*)$")
    if("${CMAKE_MATCH_1}" IN_LIST exports)
      list(APPEND calls "${object} calls ${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()
if(calls)
  list(JOIN calls "\n  " listed)
  message(FATAL_ERROR "The library calls its own exports:\n  ${listed}")
endif()
message(STATUS "No object of ${ARCHIVE} calls an export")
