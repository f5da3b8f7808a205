# SUITE_SANITIZE: "" (none), "address" (ASan + UBSan), "thread" (TSan) or "fuzzer"
# (clang: ASan + UBSan with libFuzzer's coverage; the fuzz targets link libFuzzer).
set(SUITE_SANITIZE "" CACHE STRING "Sanitizer build: address, thread or fuzzer")
if(SUITE_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(SUITE_SANITIZE STREQUAL "fuzzer")
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(SUITE_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
