# Writes the header with the version and the git revision of the sources (cmake -P, at every build);
# the file changes only when they do, so an unchanged tree recompiles nothing.
# Takes SOURCE_DIR, VERSION and OUTPUT.
execute_process(COMMAND git -C ${SOURCE_DIR} describe --always --dirty --abbrev=12
  OUTPUT_VARIABLE revision RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT status EQUAL 0 OR NOT revision)
  set(revision unknown)  # built from an export without git history
endif()
set(content "#pragma once\n#define KODRUNX_VERSION \"${VERSION}\"\n#define KODRUNX_GIT_REVISION \"${revision}\"\n")
include(${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake)
write_if_changed(${OUTPUT} "${content}")
