# The race host's capture handling (frame parser, classification and parsers) over a
# generated capture of a million race frames, against libpcap reading the same file
# alone; prints the ratio.
if(NOT TARGET lounge_earlier)
  return()
endif()
add_executable(capture_bench ${CMAKE_CURRENT_SOURCE_DIR}/capture_bench.cpp)
target_link_libraries(capture_bench PRIVATE lounge_earlier platform suite_warnings)
