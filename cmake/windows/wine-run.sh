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
# Seldom (once in some thousand runs on a busy machine) wine ends a program before its first line with a
# failure and no output at all; every program run here prints first, so that case is a start that failed,
# and it is tried once more, saying so.
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
status=0
"$wine" "$@" >"$out" 2>"$err" || status=$?
if [ "$status" -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  echo "wine-run: $1 ended with $status before writing anything; starting it once more" >&2
  status=0
  "$wine" "$@" >"$out" 2>"$err" || status=$?
fi
cat "$out"
cat "$err" >&2
exit "$status"
