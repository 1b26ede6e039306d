# cmake --install and the Debian package: the programs in bin/, the demo configuration and plant in
# share/kodrunx/ (an installed kodrunx finds its configuration there, see service/default_roots.hpp).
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
foreach(tool kodrunx-template kodrunx-dms-sim)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/cfg/KodrunX DESTINATION ${CMAKE_INSTALL_DATADIR}/kodrunx/cfg)
install(FILES ${PROJECT_SOURCE_DIR}/demo/plant.json DESTINATION ${CMAKE_INSTALL_DATADIR}/kodrunx/demo)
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
