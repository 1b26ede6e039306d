# Checks one module's includes of other modules: cmake -DINPUT=<file> -P check_module_includes.cmake.
# INPUT sets MODULE, SOURCE_DIR, ALL_MODULES, DEPS_<module> (the modules each one declares) and FILES.
# A module may include itself and every module it reaches through its declared dependencies.
cmake_minimum_required(VERSION 3.20)
include(${INPUT})

set(allowed "")
set(pending ${DEPS_${MODULE}})
while(pending)
  list(POP_FRONT pending dep)
  if(NOT dep IN_LIST allowed)
    list(APPEND allowed ${dep})
    list(APPEND pending ${DEPS_${dep}})
  endif()
endwhile()
list(SORT allowed)

set(stray "")
set(stray_modules "")
foreach(file IN LISTS FILES)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">/]+/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "include[ \t]*[\"<]([^\">/]+)(/[^\">]*)" _ "${line}")
    set(included ${CMAKE_MATCH_1})
    if(included IN_LIST ALL_MODULES AND NOT included STREQUAL MODULE AND NOT included IN_LIST allowed)
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
      string(APPEND stray "  ${shown}: ${included}${CMAKE_MATCH_2}\n")
      list(APPEND stray_modules ${included})
    endif()
  endforeach()
endforeach()

if(stray)
  list(REMOVE_DUPLICATES stray_modules)
  list(TRANSFORM stray_modules PREPEND "'")
  list(TRANSFORM stray_modules APPEND "'")
  list(JOIN stray_modules ", " stray_text)
  list(JOIN allowed ", " allowed_text)
  if(NOT allowed_text)
    set(allowed_text "none")
  endif()
  message(FATAL_ERROR
    "module '${MODULE}' includes module ${stray_text}, which is not among its dependencies "
    "(${allowed_text}):\n${stray}"
    "Add the module to DEPS in the kodrun_module(${MODULE} ...) call or move the code.")
endif()
