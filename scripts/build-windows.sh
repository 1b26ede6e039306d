#!/usr/bin/env bash
# Cross-builds kodrunx, its stand-ins and the tests for Windows x64 into build-windows/ with Debian's
# mingw-w64, after the libraries they link (built once from Debian's source packages into a prefix outside
# the checkout: scripts/windows/build-deps.sh), and packs build-windows/kodrunx-<version>-windows-x64.zip.
#
#   scripts/build-windows.sh
#
# KODRUNX_WINDOWS_DEPS chooses the prefix, KODRUNX_JOBS the parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${KODRUNX_JOBS:-$(nproc)}
bash scripts/install-deps.sh --windows
echo "build-windows: libraries for Windows (the first run builds them, later runs reuse them)"
KODRUNX_JOBS=$jobs bash scripts/windows/build-deps.sh
# Lets ccache reuse objects between clones in different folders.
export CCACHE_BASEDIR="$PWD"
echo "build-windows: configuring build-windows/"
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DKODRUNX_WERROR=ON -DKODRUNX_STRICT_WARNINGS=ON >/dev/null
echo "build-windows: building (build-windows/build.log)"
if ! cmake --build build-windows -j"$jobs" >build-windows/build.log 2>&1; then
  grep -E 'error|Error' build-windows/build.log | head -n 40 >&2
  echo "build-windows: the build failed; the whole output is in build-windows/build.log" >&2
  exit 1
fi
(cd build-windows && cpack -G ZIP >/dev/null)
echo "build-windows: $(ls build-windows/kodrunx-*-windows-x64.zip)"
