# http-parser as a static library of the Windows dependency prefix (scripts/windows/build-deps.sh).
get_filename_component(_http_parser_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(NOT TARGET http_parser::http_parser)
  add_library(http_parser::http_parser STATIC IMPORTED)
  set_target_properties(http_parser::http_parser PROPERTIES
    IMPORTED_LOCATION "${_http_parser_prefix}/lib/libhttp_parser.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_http_parser_prefix}/include")
endif()
# RESTinio's own package links the plain name "http_parser"; keep that name working too.
if(NOT TARGET http_parser)
  add_library(http_parser INTERFACE IMPORTED)
  set_target_properties(http_parser PROPERTIES INTERFACE_LINK_LIBRARIES http_parser::http_parser)
endif()

unset(_http_parser_prefix)
set(http_parser_FOUND TRUE)
