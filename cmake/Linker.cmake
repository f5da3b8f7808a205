# Links with mold where it is installed: the test programs are many and large (debug
# information, Qt, sanitizers), and mold links them in a fraction of the GNU linker's
# time. SUITE_LINKER=default keeps the compiler's own linker.
set(SUITE_LINKER "mold" CACHE STRING "Linker: mold (when installed) or default")
if(SUITE_LINKER STREQUAL "mold")
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=mold" SUITE_HAVE_MOLD)
  if(SUITE_HAVE_MOLD)
    add_link_options(-fuse-ld=mold)
  else()
    message(STATUS "mold not found: linking with the compiler's default linker")
  endif()
endif()
