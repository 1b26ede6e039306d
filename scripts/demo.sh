#!/usr/bin/env bash
# Builds kodrunx and starts it from build/ on the bundled demo configuration; extra arguments go to kodrunx.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target kodrunx
cd build
exec ./kodrunx "$@"
