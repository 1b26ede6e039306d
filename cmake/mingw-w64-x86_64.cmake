# Cross-compiles for Windows x64 with Debian's mingw-w64 (posix threads) and runs the results under wine.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake [-DKODRUNX_WINDOWS_PREFIX=<deps>] ...
#
# The libraries come only from the prefix that scripts/windows/build-deps.sh fills; Linux's headers,
# libraries, CMake packages and pkg-config files are never seen. The programs are linked fully static, so
# they need no DLL beside them.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_kodrunx_triplet x86_64-w64-mingw32)

# The dependency prefix: cache variable, else the environment, else the build script's default.
if(NOT KODRUNX_WINDOWS_PREFIX)
  if(DEFINED ENV{KODRUNX_WINDOWS_PREFIX} AND NOT "$ENV{KODRUNX_WINDOWS_PREFIX}" STREQUAL "")
    set(_kodrunx_prefix "$ENV{KODRUNX_WINDOWS_PREFIX}")
  elseif(DEFINED ENV{KODRUNX_WINDOWS_DEPS} AND NOT "$ENV{KODRUNX_WINDOWS_DEPS}" STREQUAL "")
    set(_kodrunx_prefix "$ENV{KODRUNX_WINDOWS_DEPS}")
  elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(_kodrunx_prefix "$ENV{XDG_CACHE_HOME}/kodrunx/windows-deps")
  else()
    set(_kodrunx_prefix "$ENV{HOME}/.cache/kodrunx/windows-deps")
  endif()
  set(KODRUNX_WINDOWS_PREFIX "${_kodrunx_prefix}" CACHE PATH
      "Prefix with the Windows x64 libraries (scripts/windows/build-deps.sh)")
  unset(_kodrunx_prefix)
endif()
get_filename_component(KODRUNX_WINDOWS_PREFIX "${KODRUNX_WINDOWS_PREFIX}" ABSOLUTE)
if(NOT IS_DIRECTORY "${KODRUNX_WINDOWS_PREFIX}")
  message(FATAL_ERROR "No Windows dependency prefix at ${KODRUNX_WINDOWS_PREFIX}: "
                      "run scripts/windows/build-deps.sh or set KODRUNX_WINDOWS_PREFIX")
endif()
# try_compile projects read this file again without the cache: hand the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KODRUNX_WINDOWS_PREFIX KODRUNX_WINE)

set(CMAKE_C_COMPILER ${_kodrunx_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_kodrunx_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_kodrunx_triplet}-windres)
# CMake derives the binutils' names from the compiler's; the "-posix" suffix defeats that.
foreach(_tool AR RANLIB NM OBJCOPY OBJDUMP STRIP READELF DLLTOOL ADDR2LINE)
  string(TOLOWER ${_tool} _name)
  find_program(CMAKE_${_tool} NAMES ${_kodrunx_triplet}-${_name} NO_CMAKE_FIND_ROOT_PATH)
endforeach()
unset(_tool)
unset(_name)

# Only the prefix (and the compiler's own Windows import libraries) are searched; host programs stay usable.
set(CMAKE_FIND_ROOT_PATH "${KODRUNX_WINDOWS_PREFIX}" /usr/${_kodrunx_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY OFF)
set(CMAKE_FIND_USE_PACKAGE_REGISTRY OFF)

# pkg-config (RE2) reads only the prefix's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${KODRUNX_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# libgcc, libstdc++ and winpthread linked in: the .exe files depend on Windows' own DLLs only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Tests (add_test, gtest_discover_tests, try_run) run under wine, quietly, in a wine prefix of our own
# (build-deps.sh prepares the default one, so that no test pays its first set-up).
if(NOT KODRUNX_WINE)
  if(DEFINED ENV{KODRUNX_WINE} AND NOT "$ENV{KODRUNX_WINE}" STREQUAL "")
    set(_kodrunx_wine "$ENV{KODRUNX_WINE}")
  elseif(EXISTS /usr/lib/wine/wine64)
    set(_kodrunx_wine /usr/lib/wine/wine64)
  else()
    find_program(_kodrunx_wine NAMES wine64 wine NO_CMAKE_FIND_ROOT_PATH)
  endif()
  set(KODRUNX_WINE "${_kodrunx_wine}" CACHE FILEPATH "wine loader that runs the Windows test programs")
  unset(_kodrunx_wine CACHE)
  unset(_kodrunx_wine)
endif()
if(NOT KODRUNX_WINEPREFIX)
  if(DEFINED ENV{WINEPREFIX} AND NOT "$ENV{WINEPREFIX}" STREQUAL "")
    set(_kodrunx_wineprefix "$ENV{WINEPREFIX}")
  else()
    set(_kodrunx_wineprefix "${KODRUNX_WINDOWS_PREFIX}/.wine")
  endif()
  set(KODRUNX_WINEPREFIX "${_kodrunx_wineprefix}" CACHE PATH "WINEPREFIX the test programs run in")
  unset(_kodrunx_wineprefix)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KODRUNX_WINEPREFIX)
if(KODRUNX_WINE)
  # Through a small wrapper: see there why wine's server is started before the program.
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env WINEDEBUG=-all "WINEPREFIX=${KODRUNX_WINEPREFIX}" "KODRUNX_WINE=${KODRUNX_WINE}"
      sh "${CMAKE_CURRENT_LIST_DIR}/windows/wine-run.sh")
endif()

unset(_kodrunx_triplet)
