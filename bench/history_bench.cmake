# The results history: loading and filtering a 10,001-record results log against only
# reading the file (Google Benchmark; ratios printed at the end).
if(NOT benchmark_FOUND OR NOT TARGET lounge_race)
  return()
endif()
add_executable(history_bench ${CMAKE_CURRENT_SOURCE_DIR}/history_bench.cpp)
target_link_libraries(history_bench PRIVATE lounge_race benchmark::benchmark suite_warnings)
