#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one target, or all of them, for some seconds each.
#   scripts/fuzz.sh [target|all] [seconds]      (defaults: all, 60)
# FUZZ_JOBS=n runs n targets at once. A crash, leak, hang or broken property ends the run with a
# nonzero status; its input is kept under build-fuzz/fuzz-crashes/<target>/ and the path is printed.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:-all}
seconds=${2:-60}
jobs=${FUZZ_JOBS:-1}
build=${FUZZ_BUILD_DIR:-build-fuzz}
root=$PWD

bash scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD"
# -O1 and line tables only keep the build and the runs fast while stacks still name lines; assertions
# stay on.
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DKODRUNX_FUZZ=ON -DKODRUNX_TESTS=OFF \
  -DKODRUNX_BENCHMARKS=OFF -DKODRUNX_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" >/dev/null

all_targets=()
for source in fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  all_targets+=("${name#fuzz_}")
done
if [ "$target" = all ]; then
  targets=("${all_targets[@]}")
elif [ -f "fuzz/fuzz_$target.cpp" ]; then
  targets=("$target")
else
  echo "fuzz: no target '$target'; the targets are: ${all_targets[*]}" >&2
  exit 2
fi

cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

# The test fixtures each target starts from, besides its own seeds in fuzz/seeds/<target>/.
fixtures() {
  case "$1" in
    catalogue_yaml) echo cfg/KodrunX/platforms.yaml cfg/KodrunX/PLCDefinitions/*.yaml cfg/KodrunX/PLCTypes/*.yaml \
                         cfg/KodrunX/PLCProtocols/*.yaml ;;
    library_yaml) echo cfg/KodrunX/PLCLibs/*/*/*.yaml cfg/KodrunX/templates/*/*.yaml ;;
    template) echo cfg/KodrunX/templates/*/*.tmpl ;;
    iomap_yaml) echo demo/iomapping/*.yaml cfg/KodrunX/IOMapBuilder/libs/*.yaml cfg/KodrunX/RIOLibs/*/*/*.yaml \
                     cfg/KodrunX/RIOLibs/*/*/*/*.yaml ;;
  esac
}

run() {
  local name=$1
  local corpus="$build/fuzz-corpus/$name" crashes="$build/fuzz-crashes/$name" log="$build/fuzz-logs/$name.log"
  mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
  local seed
  # The corpus grows from run to run; the seeds are put back each time, named by their paths (several
  # folders hold a CODESYS.yaml).
  for seed in fuzz/seeds/"$name"/* $(fixtures "$name"); do
    [ -f "$seed" ] && cp "$seed" "$corpus/seed-${seed//\//-}"
  done
  echo "fuzz: $name for ${seconds}s (log: $log)"
  if (cd "$build/fuzz-crashes" && "$root/$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 -artifact_prefix="$name/" \
        "$root/$corpus") >"$log" 2>&1; then
    echo "fuzz: $name clean: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs," \
         "$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)"
    return 0
  fi
  tail -n 60 "$log" >&2
  local found
  found=$(grep -o "Test unit written to .*" "$log" | sed 's/Test unit written to //' || true)
  echo "fuzz: $name FAILED; reproduce with: $build/fuzz/fuzz_$name $build/fuzz-crashes/${found:-$name/}" >&2
  return 1
}

status=0
running=0
for name in "${targets[@]}"; do
  if [ "$jobs" -le 1 ]; then
    run "$name" || status=1
    continue
  fi
  run "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
