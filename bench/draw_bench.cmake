# The renderer driver's per-triangle overhead against one user-pointer draw on the
# Direct3D 8 stand-in, and its textured fill against memset.
add_executable(draw_bench ${CMAKE_CURRENT_SOURCE_DIR}/draw_bench.cpp)
target_link_libraries(draw_bench PRIVATE quarvd3dCore suite_warnings)
