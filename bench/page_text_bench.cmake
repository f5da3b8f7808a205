# The server-list page text on hostile replies of growing size: the time per byte stays
# flat (the reported complexity is O(N)).
if(TARGET lounge_core AND benchmark_FOUND)
  add_executable(page_text_bench ${CMAKE_CURRENT_SOURCE_DIR}/page_text_bench.cpp)
  target_link_libraries(page_text_bench PRIVATE lounge_core benchmark::benchmark suite_warnings)
endif()
