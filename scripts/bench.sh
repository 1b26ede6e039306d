#!/usr/bin/env bash
# Builds the benchmarks in Release and runs every one of them; arguments go to each benchmark program
# (for example --benchmark_filter=GeneratePlant or --benchmark_format=json). Then, without a
# --benchmark_filter, the load benchmark of the types route against nginx (bench/load_types_route.sh),
# skipped with a message when nginx or wrk is not installed. Ends with the table of the measures whose
# peer or limit was measured in the same run (the rows the benchmarks add through bench/bench_table.hpp),
# and with a failure status when any benchmark failed.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKODRUNX_BENCHMARKS=ON >/dev/null
cmake --build build -j"$(nproc)" --target benchmarks kodrunx

table=$(mktemp "${TMPDIR:-/tmp}/kodrunx-bench-table.XXXXXX")
trap 'rm -f "$table"' EXIT
export KODRUNX_BENCH_TABLE="$table"

status=0
for program in build/bench/*; do
  [[ -f "$program" && -x "$program" ]] || continue
  echo "== $(basename "$program")"
  "$program" "$@" || status=1
done

filtered=0
for argument in "$@"; do
  [[ "$argument" == --benchmark_filter* ]] && filtered=1
done
echo "== load_types_route.sh"
if [ "$filtered" -eq 1 ]; then
  echo "skipped: a --benchmark_filter was given"
elif ! command -v nginx >/dev/null || ! command -v wrk >/dev/null; then
  echo "skipped: nginx or wrk is not installed (apt-get install nginx-light wrk)"
else
  bench/load_types_route.sh build || status=1
fi
echo "== measures against their peers, $(date -u +%Y-%m-%d), $(git rev-parse --short HEAD 2>/dev/null || echo "no commit")"
echo "| Measure | Value | Peer or limit, same run | Ratio | Goal |"
echo "|---|---|---|---|---|"
cat "$table"
exit "$status"
