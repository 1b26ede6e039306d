#!/usr/bin/env bash
# Runs the Windows build (scripts/build-windows.sh) under wine: every unit and end-to-end test, then the
# demo from the unpacked zip through demo.cmd, whose documents must equal those of the Linux build's demo
# byte for byte (both made with -reproducible at the same time stamp).
#
#   scripts/test-windows.sh [ctest arguments]
#
# The wine prefix is the one the build configured (KODRUNX_WINEPREFIX, beside the Windows libraries).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build-windows

say() { echo "test-windows: $*"; }
die() {
  echo "test-windows: $*" >&2
  exit 1
}

[ -f "$build/CMakeCache.txt" ] || die "no Windows build in $build/: run scripts/build-windows.sh first"
bash scripts/install-deps.sh --windows
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
wine=$(cache_value KODRUNX_WINE)
export WINEPREFIX
WINEPREFIX=$(cache_value KODRUNX_WINEPREFIX)
export WINEDEBUG=-all
[ -x "$wine" ] || die "wine64 not found (scripts/install-deps.sh --windows)"
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver

say "starting wine in $WINEPREFIX (the first start of a new prefix takes a while)"
mkdir -p "$WINEPREFIX"
"$wine" cmd /c exit 0 >/dev/null 2>&1 || die "wine does not start"
# One server for every test program instead of one started and stopped for each.
"$wineserver" -p 2>/dev/null || true
trap '"$wineserver" -k 2>/dev/null || true' EXIT

say "unit and end-to-end tests"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
# What did not run here, and why, as each test says it.
awk '/^\[ RUN      \] /{name=$4} skip{print "  skipped " name ": " $0; skip=0} / Skipped$/{skip=1}' \
  "$build/Testing/Temporary/LastTest.log" | sort -u

# The demo from the package, unpacked into a folder with a blank in its name (wine's cmd.exe reads a batch
# file in the OEM code page, so %~dp0 of a folder with an umlaut breaks there; Windows' own does not).
zip=$(ls "$build"/kodrunx-*-windows-x64.zip 2>/dev/null | head -n 1)
[ -n "$zip" ] || die "no package in $build/: run scripts/build-windows.sh"
unpacked="$build/demo-zip/Demo Folder"
rm -rf "$build/demo-zip"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$root/$zip")
package=$(ls -d "$unpacked"/kodrunx-*-windows-x64)
ports=$(python3 -c 'import socket
s=[socket.socket() for _ in range(2)]
[x.bind(("127.0.0.1",0)) for x in s]
print(*[x.getsockname()[1] for x in s])')
read -r service_port dms_port <<<"$ports"
export SOURCE_DATE_EPOCH=1700000000
say "demo.cmd from the unpacked zip ($zip)"
windows_package=$("$wine" winepath -w "$package" 2>/dev/null)
if ! KODRUNX_PORT=$service_port KODRUNX_DMS_PORT=$dms_port \
  "$wine" cmd /c "$windows_package\\demo.cmd" -reproducible >"$build/demo-zip/demo.out" 2>&1; then
  cat "$build/demo-zip/demo.out" >&2
  tail -n 20 "$package/demo-run/kodrunx.err" >&2 || true
  die "demo.cmd failed"
fi
sed 's/^/  /' "$build/demo-zip/demo.out"
grep -q "^generation succeeded" "$build/demo-zip/demo.out" || die "demo.cmd did not report a generation"
# The CODESYS stand-in was started the Windows way: by the command interpreter, with its whole line.
grep -q '"message":"idle".*"profile":"CODESYS V3.5"' "$package/proj/DemoPlant/cfg/"*_WatchFile.json ||
  die "the CODESYS stand-in did not answer through the watch file"

say "the Linux build's demo, for comparison"
if ! bash scripts/demo.sh -reproducible >"$build/demo-zip/demo-linux.out" 2>&1; then
  cat "$build/demo-zip/demo-linux.out" >&2
  die "the Linux demo failed"
fi
different=0
for linux in proj/DemoPlant/cfg/*.xml; do
  name=$(basename "$linux")
  if ! cmp -s "$linux" "$package/proj/DemoPlant/cfg/$name"; then
    echo "test-windows: $name differs between the Linux and the Windows build:" >&2
    diff "$linux" "$package/proj/DemoPlant/cfg/$name" | head -n 20 >&2 || true
    different=1
  fi
done
[ "$different" -eq 0 ] || die "the Windows build's documents are not those of the Linux build"
say "the demo's documents are byte for byte those of the Linux build ($(ls proj/DemoPlant/cfg/*.xml | wc -l) files)"
