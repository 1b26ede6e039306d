# cmake --install and the Debian package: the programs in bin/, the demo configuration and plant in
# share/kodrunx/ (an installed kodrunx finds its configuration there, see service/default_roots.hpp).
include(GNUInstallDirs)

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
