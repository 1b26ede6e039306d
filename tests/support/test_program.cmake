# Programs started by tests and benchmarks, without a shell: one file per platform, and the checks that
# run through it. Its own file, so that the benchmarks have it in a build without the tests.
add_library(kodrun_test_program STATIC
  ${CMAKE_CURRENT_LIST_DIR}/test_program_posix.cpp ${CMAKE_CURRENT_LIST_DIR}/test_program_windows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_command_line.cpp ${CMAKE_CURRENT_LIST_DIR}/xmllint.cpp)
target_include_directories(kodrun_test_program PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kodrun_test_program PUBLIC kodrun_common)
