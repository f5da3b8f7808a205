# The push library's whole run (download, hash, install) of a 200 MiB package from the
# loopback patch server against a plain libcurl download of the same bytes to a file;
# prints the ratio.
if(NOT TARGET VRXPush OR NOT TARGET test_peers)
  return()
endif()
find_package(CURL REQUIRED)
add_executable(push_bench ${CMAKE_CURRENT_SOURCE_DIR}/push_bench.cpp)
target_link_libraries(push_bench PRIVATE test_peers platform CURL::libcurl suite_warnings)
add_dependencies(push_bench VRXPush mrbupd)
target_compile_definitions(push_bench PRIVATE VRXPUSH_LIBRARY_PATH="$<TARGET_FILE:VRXPush>")
