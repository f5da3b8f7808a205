# Round trips of a game message through the system library against plain TCP on the
# same echoing lobby server (prints p50, p99 and the p50 ratio).
add_executable(vrxdll_roundtrip_bench ${CMAKE_CURRENT_SOURCE_DIR}/vrxdll_roundtrip_bench.cpp)
target_link_libraries(vrxdll_roundtrip_bench PRIVATE VRXDllCore socket_peers suite_warnings)
