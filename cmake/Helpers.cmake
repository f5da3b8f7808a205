option(SUITE_PCH "Precompiled headers for the test programs and the window code" ON)

# The test programs' precompiled header (cmake/pch/TestPrecompiled.h), built once by a
# small program of its own and reused by every suite_gtest program. A precompiled header
# is used only with the options it was built with: the test programs are compiled as
# position-independent code (-fPIC), as Qt asks of the programs that link it, so that one
# header serves those with Qt and those without.
if(SUITE_BUILD_TESTS AND SUITE_PCH)
  add_executable(suite_test_pch ${CMAKE_SOURCE_DIR}/cmake/pch/TestPrecompiledHost.cpp)
  target_link_libraries(suite_test_pch PRIVATE GTest::gtest GTest::gmock suite_warnings)
  target_compile_options(suite_test_pch PRIVATE -fPIC)
  target_precompile_headers(suite_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/TestPrecompiled.h)
  set_target_properties(suite_test_pch PROPERTIES AUTOMOC OFF)
endif()

# The window code's precompiled header (cmake/pch/QtPrecompiled.h), built once by a
# library of its own; suite_use_qt_pch(<target>) makes a target reuse it. The header is
# built with Qt Core, Gui and Widgets alone (their QT_*_LIB macros), which every window
# target has; those targets are position-independent code, as Qt asks.
if(SUITE_BUILD_GUI AND SUITE_PCH)
  add_library(suite_qt_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/QtPrecompiledHost.cpp)
  target_link_libraries(suite_qt_pch PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets suite_warnings)
  target_precompile_headers(suite_qt_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/QtPrecompiled.h)
  set_target_properties(suite_qt_pch PROPERTIES AUTOMOC OFF)
endif()

function(suite_use_qt_pch target)
  if(TARGET suite_qt_pch)
    target_compile_options(${target} PRIVATE -fPIC)
    target_precompile_headers(${target} REUSE_FROM suite_qt_pch)
  endif()
endfunction()

# The test programs whose tests carry the label "threaded": the ThreadSanitizer build
# builds only these (scripts/test), as it runs only those tests.
if(SUITE_BUILD_TESTS)
  add_custom_target(suite_threaded_tests)
endif()

# A test's time-out only ends one that hangs: the heaviest tests take over a minute and a
# half in a sanitizer build on a machine running four tests per core (scripts/stress).
set(SUITE_TEST_TIMEOUT 300)

# suite_gtest(<name> SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest executable, registered with CTest test by test.
function(suite_gtest name)
  if(NOT SUITE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main suite_warnings)
  # GoogleTest programs hold no QObject classes: no moc step.
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  if(TARGET suite_test_pch)
    target_compile_options(${name} PRIVATE -fPIC)
    target_precompile_headers(${name} REUSE_FROM suite_test_pch)
  endif()
  if("threaded" IN_LIST ARG_LABELS)
    add_dependencies(suite_threaded_tests ${name})
  endif()
  # gtest_discover_tests' generated script splits a label list into separate properties,
  # so the labels travel as one label joined by "-"; ctest -L matches by regular
  # expression, so "-L threaded" still finds "platform-threaded".
  string(REPLACE ";" "-" labels "${ARG_LABELS}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES TIMEOUT ${SUITE_TEST_TIMEOUT} LABELS "${labels}")
endfunction()

# suite_qtest(<name> SOURCES ... LIBS ... [LABELS ...])
# One QTest program, run as one CTest test on Qt's offscreen platform. Libraries added
# after the calling folder (tests/peers) may be named: they are resolved at generation.
function(suite_qtest name)
  if(NOT SUITE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test suite_warnings)
  suite_use_qt_pch(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${SUITE_TEST_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# suite_export_test(<name> SOURCES ... LIBS ... VERSION_SCRIPT <file> [LABELS ...])
# A library's table of its exports, each called with the calling thread's allocations
# failing (tests/exports): the program replaces operator new, so it is one of its own.
# EXPORT_VERSION_SCRIPT names the library's version script, which the table must cover.
function(suite_export_test name)
  if(NOT SUITE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "VERSION_SCRIPT" "SOURCES;LIBS;LABELS" ${ARGN})
  suite_gtest(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS} export_checks LABELS ${ARG_LABELS})
  target_compile_definitions(${name} PRIVATE EXPORT_VERSION_SCRIPT="${ARG_VERSION_SCRIPT}")
endfunction()
