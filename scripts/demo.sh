#!/usr/bin/env bash
# Builds kodrunx and the DMS stand-in, serves the demo plant on the stand-in's default address and starts
# kodrunx from build/ on the bundled demo configuration, with the demo's IO mapping document in the demo
# project's configuration folder, printing the status page's address. --serve (the default, accepted for
# clarity) keeps both serving until Ctrl+C; further arguments go to kodrunx.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ "${1:-}" == "--serve" ]] && shift

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target kodrunx kodrunx-dms-sim kodrunx-codesys-sim
cd build
# The demo's IO mapping document goes where a generation of the demo plant looks for it: the project's
# configuration folder below the default project folder.
mkdir -p ../proj/DemoPlant/cfg
cp ../demo/iomapping/PLC1_IOMapping.yaml ../proj/DemoPlant/cfg/
./kodrunx-dms-sim -plant ../demo/plant.json -log dms-requests.log &
dms=$!
trap 'kill "$dms" 2>/dev/null || true' EXIT
echo "kodrunx: serving on port ${KODRUNX_PORT:-8080}; Ctrl+C stops both"
echo "status page: http://localhost:${KODRUNX_PORT:-8080}/"
./kodrunx -port "${KODRUNX_PORT:-8080}" "$@"
