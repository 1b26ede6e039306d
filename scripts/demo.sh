#!/usr/bin/env bash
# Builds kodrunx and the DMS stand-in, serves the demo plant on the stand-in's default address and starts
# kodrunx from build/ on the bundled demo configuration. Extra arguments go to kodrunx.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target kodrunx kodrunx-dms-sim kodrunx-codesys-sim
cd build
./kodrunx-dms-sim -plant ../demo/plant.json -log dms-requests.log &
dms=$!
trap 'kill "$dms" 2>/dev/null || true' EXIT
echo "kodrunx: serving on port ${KODRUNX_PORT:-8080}; Ctrl+C stops both"
./kodrunx -port "${KODRUNX_PORT:-8080}" "$@"
