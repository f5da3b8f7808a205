# Lounge message splitter against a plain memchr scan of the same read. Links only the
# two codec sources (lounge_codec), not the whole Qt-based lounge library.

add_executable(splitter_bench ${CMAKE_CURRENT_SOURCE_DIR}/splitter_bench.cpp)
set_target_properties(splitter_bench PROPERTIES AUTOMOC OFF)
target_link_libraries(splitter_bench PRIVATE lounge_codec suite_warnings)
