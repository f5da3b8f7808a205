# Project-wide warnings: every target gets them through suite_warnings().
add_library(suite_warnings INTERFACE)
target_compile_options(suite_warnings INTERFACE -Wall -Wextra)
