# One static library per module; its headers sit beside its sources and are included as "<module>/<file>.hpp".
function(kodrun_module name)
  cmake_parse_arguments(MOD "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(kodrun_${name} STATIC ${sources})
    target_include_directories(kodrun_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kodrun_${name} PUBLIC ${MOD_DEPS})
  else()
    # A module still made of headers only.
    add_library(kodrun_${name} INTERFACE)
    target_include_directories(kodrun_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kodrun_${name} INTERFACE ${MOD_DEPS})
  endif()
endfunction()

# One GoogleTest executable per module, registered with CTest as a whole.
function(kodrun_test name)
  cmake_parse_arguments(TST "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${TST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    KODRUN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KODRUN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND test_${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
