#!/usr/bin/env bash
# Builds the benchmarks in Release and runs every one of them; arguments go to each benchmark program
# (for example --benchmark_filter=GeneratePlant or --benchmark_format=json). Ends with a failure status when
# any benchmark failed.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKODRUNX_BENCHMARKS=ON >/dev/null
cmake --build build -j"$(nproc)" --target benchmarks

status=0
for program in build/bench/*; do
  [[ -f "$program" && -x "$program" ]] || continue
  echo "== $(basename "$program")"
  "$program" "$@" || status=1
done
exit "$status"
