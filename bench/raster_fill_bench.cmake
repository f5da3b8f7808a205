# The software rasteriser's fill rate against memset on the same frame.
add_executable(raster_fill_bench ${CMAKE_CURRENT_SOURCE_DIR}/raster_fill_bench.cpp)
target_link_libraries(raster_fill_bench PRIVATE d3d8 suite_warnings)
