# The driver's fill and copy routines against memset and memcpy.
add_executable(fill_copy_bench ${CMAKE_CURRENT_SOURCE_DIR}/fill_copy_bench.cpp)
target_link_libraries(fill_copy_bench PRIVATE quarvd3dCore suite_warnings)
