# Lounge message splitter against a plain memchr scan of the same read. Links only the
# two codec sources, not the whole Qt-based lounge library.
if(NOT TARGET lounge_codec)
  add_library(lounge_codec STATIC
    ${CMAKE_SOURCE_DIR}/lounge/TextCodecs.cpp
    ${CMAKE_SOURCE_DIR}/lounge/Comm.cpp)
  set_target_properties(lounge_codec PROPERTIES AUTOMOC OFF)
  target_link_libraries(lounge_codec PRIVATE suite_warnings)
endif()

add_executable(splitter_bench ${CMAKE_CURRENT_SOURCE_DIR}/splitter_bench.cpp)
set_target_properties(splitter_bench PROPERTIES AUTOMOC OFF)
target_link_libraries(splitter_bench PRIVATE lounge_codec suite_warnings)
