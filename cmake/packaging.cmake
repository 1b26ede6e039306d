# cmake --install and the Debian package: the programs, the stand-ins and kodrunx-demo in bin/, the demo
# configuration, plant and IO mapping document in share/kodrunx/ (an installed kodrunx finds its
# configuration there, see service/default_roots.hpp).
include(GNUInstallDirs)

if(WIN32)
  # The Windows zip: the programs and the stand-ins in bin\, the configuration and the demo in
  # share\kodrunx\ (where kodrunx.exe finds them), demo.cmd and README-windows.txt at the top.
  install(TARGETS kodrunx RUNTIME DESTINATION bin)
  foreach(tool kodrunx-template kodrunx-dms-sim kodrunx-codesys-sim kodrunx-client)
    install(TARGETS ${tool} RUNTIME DESTINATION bin)
  endforeach()
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/cfg/KodrunX DESTINATION share/kodrunx/cfg)
  install(FILES ${PROJECT_SOURCE_DIR}/demo/plant.json DESTINATION share/kodrunx/demo)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/iomapping DESTINATION share/kodrunx/demo)
  # Batch files and notes for Notepad in the line endings Windows expects.
  foreach(file demo.cmd README-windows.txt)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/${file} ${PROJECT_BINARY_DIR}/packaging/${file}
                   @ONLY NEWLINE_STYLE WIN32)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${file} DESTINATION .)
  endforeach()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME kodrunx)
  set(CPACK_PACKAGE_FILE_NAME kodrunx-${PROJECT_VERSION}-windows-x64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()


install(TARGETS kodrunx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(tool kodrunx-template kodrunx-dms-sim kodrunx-codesys-sim kodrunx-client)
  install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/linux/kodrunx-demo DESTINATION ${CMAKE_INSTALL_BINDIR})
set(kodrun_installed_cfg ${CMAKE_INSTALL_DATADIR}/kodrunx/cfg)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/cfg/KodrunX DESTINATION ${kodrun_installed_cfg}
        REGEX "/PLCTypes/CODESYS\\.yaml$" EXCLUDE)
# The bundled PLC types start the CODESYS stand-in from the build folder; installed, they name the one
# installed beside kodrunx, so that a generation works from any working folder. The prefix is the one of
# the install itself (cpack installs to /usr).
install(CODE "set(KODRUN_PLC_TYPES [[${PROJECT_SOURCE_DIR}/cfg/KodrunX/PLCTypes/CODESYS.yaml]])
set(KODRUN_STAGING_DIR [[${PROJECT_BINARY_DIR}/packaging]])
set(KODRUN_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
set(KODRUN_PLC_TYPES_DESTINATION [[${kodrun_installed_cfg}/KodrunX/PLCTypes]])")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install_plc_types.cmake)
install(FILES ${PROJECT_SOURCE_DIR}/demo/plant.json DESTINATION ${CMAKE_INSTALL_DATADIR}/kodrunx/demo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/iomapping DESTINATION ${CMAKE_INSTALL_DATADIR}/kodrunx/demo)
install(FILES ${PROJECT_SOURCE_DIR}/scripts/lib/await_line.sh ${PROJECT_SOURCE_DIR}/scripts/lib/stop_processes.sh
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kodrunx/lib)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kodrunx)
set(CPACK_PACKAGE_VENDOR "kodrunx developers")
set(CPACK_PACKAGE_CONTACT "kodrunx developers <kodrunx@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Generates PLC projects for building automation from a plant's DMS")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The library dependencies come from the binaries themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
