# Install step: the bundled CODESYS PLC types with codesysPath naming the CODESYS stand-in installed in
# <prefix>/bin instead of the build folder's ./kodrunx-codesys-sim.
file(READ "${KODRUN_PLC_TYPES}" types)
set(stand_in "${CMAKE_INSTALL_PREFIX}/${KODRUN_BINDIR}/kodrunx-codesys-sim")
string(REPLACE "codesysPath: ./kodrunx-codesys-sim" "codesysPath: ${stand_in}" installed "${types}")
if(installed STREQUAL types)
  message(FATAL_ERROR "${KODRUN_PLC_TYPES} names no ./kodrunx-codesys-sim to point at the installed stand-in")
endif()
file(WRITE "${KODRUN_STAGING_DIR}/CODESYS.yaml" "${installed}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${KODRUN_PLC_TYPES_DESTINATION}" TYPE FILE
     FILES "${KODRUN_STAGING_DIR}/CODESYS.yaml")
