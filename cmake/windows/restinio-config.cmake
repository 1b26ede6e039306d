# RESTinio (header-only, Debian's headers) for the Windows dependency prefix. Debian's own package file
# links the bare library name "http_parser" and none of the socket libraries asio needs on Windows.
include(CMakeFindDependencyMacro)
find_dependency(fmt)
find_dependency(http_parser)

get_filename_component(_restinio_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(NOT TARGET restinio::restinio)
  add_library(restinio::restinio INTERFACE IMPORTED)
  # The same usage requirements as Debian's package, plus asio's Windows libraries.
  set_target_properties(restinio::restinio PROPERTIES
    INTERFACE_COMPILE_DEFINITIONS "ASIO_STANDALONE;ASIO_HAS_STD_CHRONO;ASIO_DISABLE_STD_STRING_VIEW"
    INTERFACE_COMPILE_FEATURES "cxx_std_14"
    INTERFACE_INCLUDE_DIRECTORIES "${_restinio_prefix}/include"
    INTERFACE_LINK_LIBRARIES "fmt::fmt;http_parser::http_parser;ws2_32;mswsock")
endif()

unset(_restinio_prefix)
set(restinio_FOUND TRUE)
