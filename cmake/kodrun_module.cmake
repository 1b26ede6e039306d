include(GoogleTest)

# One static library per module; its headers sit beside its sources and are included as "<module>/<file>.hpp".
# The module's DEPS also bound what it may include: see kodrun_check_module_boundaries below.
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

  set(module_deps "")
  foreach(dep IN LISTS MOD_DEPS)
    if(dep MATCHES "^kodrun_(.+)$")
      list(APPEND module_deps ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KODRUN_MODULES ${name})
  set_property(GLOBAL PROPERTY KODRUN_MODULE_DEPS_${name} ${module_deps})
  set_property(GLOBAL PROPERTY KODRUN_MODULE_DIR_${name} ${CMAKE_CURRENT_SOURCE_DIR})

  # The check needs every module's declaration, so it is set up once the whole project is read.
  get_property(scheduled GLOBAL PROPERTY KODRUN_BOUNDARY_CHECK_SCHEDULED)
  if(NOT scheduled)
    set_property(GLOBAL PROPERTY KODRUN_BOUNDARY_CHECK_SCHEDULED TRUE)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kodrun_check_module_boundaries)
  endif()
endfunction()

# Before a module compiles, its sources' includes of other modules are checked against the modules it
# declares (directly or through them); a stray include stops the build with a message naming both.
function(kodrun_check_module_boundaries)
  get_property(modules GLOBAL PROPERTY KODRUN_MODULES)
  set(declarations "set(ALL_MODULES ${modules})\n")
  foreach(module IN LISTS modules)
    get_property(deps GLOBAL PROPERTY KODRUN_MODULE_DEPS_${module})
    string(APPEND declarations "set(DEPS_${module} ${deps})\n")
  endforeach()

  set(check_script ${PROJECT_SOURCE_DIR}/cmake/check_module_includes.cmake)
  set(out_dir ${PROJECT_BINARY_DIR}/module_boundaries)
  add_custom_target(kodrun_check_includes)
  foreach(module IN LISTS modules)
    get_property(dir GLOBAL PROPERTY KODRUN_MODULE_DIR_${module})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.hpp ${dir}/*.h)
    set(input ${out_dir}/${module}.cmake)
    file(GENERATE OUTPUT ${input} CONTENT
      "set(MODULE ${module})\nset(SOURCE_DIR ${PROJECT_SOURCE_DIR})\n${declarations}set(FILES ${files})\n")
    add_custom_command(
      OUTPUT ${out_dir}/${module}.checked
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -P ${check_script}
      COMMAND ${CMAKE_COMMAND} -E touch ${out_dir}/${module}.checked
      DEPENDS ${files} ${input} ${check_script}
      COMMENT "Checking the includes of module ${module}"
      VERBATIM)
    add_custom_target(kodrun_${module}_includes DEPENDS ${out_dir}/${module}.checked)
    add_dependencies(kodrun_${module} kodrun_${module}_includes)
    add_dependencies(kodrun_check_includes kodrun_${module}_includes)
  endforeach()
endfunction()

# One GoogleTest executable per module; each test case is its own CTest entry, named "<module>.Suite.Case".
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
  kodrun_discover_tests(test_${name} ${name})
endfunction()

# Registers every case of a GoogleTest executable with CTest; a GTEST_SKIP shows as skipped in the summary.
function(kodrun_discover_tests target prefix)
  gtest_discover_tests(${target}
    TEST_PREFIX "${prefix}."
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
endfunction()
