# The game-file scan's CRC against zlib's crc32, and a scan of game-sized files against
# plain reads of the same files (Google Benchmark; ratios printed at the end).
if(NOT benchmark_FOUND OR NOT TARGET lounge_race)
  return()
endif()
find_package(ZLIB REQUIRED)
add_executable(crc_bench ${CMAKE_CURRENT_SOURCE_DIR}/crc_bench.cpp)
target_link_libraries(crc_bench PRIVATE lounge_race benchmark::benchmark ZLIB::ZLIB suite_warnings)
