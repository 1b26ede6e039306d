#!/usr/bin/env bash
# Builds kodrunx and the DMS stand-in, serves the demo plant on the stand-in's default address and starts
# kodrunx from build/ on the bundled demo configuration, printing the status page's address. --serve (the
# default, accepted for clarity) keeps both serving until Ctrl+C; further arguments go to kodrunx.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ "${1:-}" == "--serve" ]] && shift

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target kodrunx kodrunx-dms-sim
cd build
./kodrunx-dms-sim -plant ../demo/plant.json -log dms-requests.log &
dms=$!
trap 'kill "$dms" 2>/dev/null || true' EXIT
echo "kodrunx: serving on port ${KODRUNX_PORT:-8080}; Ctrl+C stops both"
echo "status page: http://localhost:${KODRUNX_PORT:-8080}/"
./kodrunx -port "${KODRUNX_PORT:-8080}" "$@"
