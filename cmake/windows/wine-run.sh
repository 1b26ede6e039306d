#!/bin/sh
# Runs a Windows program under wine: CTest, gtest_discover_tests and try_run call it (the toolchain's
# CMAKE_CROSSCOMPILING_EMULATOR). Wine's server and its background services outlive the program that
# started them and inherit its standard output, so a caller reading that output (ctest, test discovery)
# would wait seconds, or until the server quits, for the pipe to close. They are started here first,
# detached, and the server is kept a while so that a test run pays their start once.
wine=${KODRUNX_WINE:-/usr/lib/wine/wine64}
export WINEDEBUG="${WINEDEBUG:--all}"
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=wineserver
"$server" -p"${KODRUNX_WINE_PERSIST:-30}" </dev/null >/dev/null 2>&1
# Mono and Gecko are not needed, and a prefix update would offer their download.
WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1
exec "$wine" "$@"
