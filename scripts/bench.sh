#!/usr/bin/env bash
# Builds the benchmarks in Release and runs every one of them; arguments go to each benchmark program
# (for example --benchmark_filter=GeneratePlant or --benchmark_format=json). Then, without a
# --benchmark_filter, the load benchmark of the types route against nginx (bench/load_types_route.sh),
# skipped with a message when nginx or wrk is not installed. Ends with the table of the performance goals,
# each measure beside its peer or limit from this same run (scripts/bench_table.py), and with a failure
# status when any benchmark failed.
#
# The plant generation runs on CPUs 0-1 with the stand-in on 2-3, the status channel's service on 0-1 with
# its clients on 2-5, as docs/benchmarks.md describes; set KODRUNX_BENCH_PIN=0 to run everything unpinned.
# KODRUNX_BENCH_RESULTS names a folder to keep each program's JSON results in (default: a temporary one).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKODRUNX_BENCHMARKS=ON >/dev/null
# Few jobs: the machine is shared with other builds and benchmarks.
cmake --build build -j"${KODRUNX_JOBS:-3}" --target benchmarks kodrunx

results=${KODRUNX_BENCH_RESULTS:-}
if [ -z "$results" ]; then
  results=$(mktemp -d "${TMPDIR:-/tmp}/kodrunx-bench.XXXXXX")
  trap 'rm -rf "$results"' EXIT
fi
mkdir -p "$results"

pin=${KODRUNX_BENCH_PIN:-1}
if [ "$pin" != 0 ] && { ! command -v taskset >/dev/null || [ "$(nproc)" -lt 6 ]; }; then
  echo "bench: running unpinned (needs taskset and 6 CPUs)"
  pin=0
fi
# The command that starts one program, pinned where the measure needs its peers kept apart.
launcher() {
  [ "$pin" != 0 ] || return 0
  case "$1" in
    bench_generate_plant) echo "env KODRUNX_BENCH_STANDIN_CPUS=2,3 taskset -c 0,1" ;;
    bench_status_channel) echo "env KODRUNX_BENCH_CLIENT_CPUS=2-5 taskset -c 0,1" ;;
  esac
}

status=0
for program in build/bench/*; do
  [[ -f "$program" && -x "$program" ]] || continue
  name=$(basename "$program")
  echo "== $name"
  read -r -a start <<<"$(launcher "$name")"
  "${start[@]}" "$program" "$@" --benchmark_out="$results/$name.json" --benchmark_out_format=json || status=1
done

filtered=0
for argument in "$@"; do
  [[ "$argument" == --benchmark_filter* ]] && filtered=1
done
echo "== load_types_route.sh"
if [ "$filtered" -eq 1 ]; then
  echo "skipped: a --benchmark_filter was given"
elif ! command -v nginx >/dev/null || ! command -v wrk >/dev/null; then
  echo "skipped: nginx or wrk is not installed (scripts/install-deps.sh --bench)"
else
  KODRUNX_LOAD_RESULT="$results/load_types_route.json" bench/load_types_route.sh build || status=1
fi

echo "== goals"
python3 scripts/bench_table.py "$results"
exit "$status"
