#!/usr/bin/env bash
# Installs what is missing, builds everything with the strict warning set as errors, and runs all tests.
#
#   scripts/test.sh [ctest arguments]                                  Release build in build/ (the demo's)
#   scripts/test.sh --sanitize=address,undefined [ctest arguments]     ASan+UBSan build in build-asan-ubsan/
#   scripts/test.sh --sanitize=thread [ctest arguments]                TSan build in build-tsan/
#
# The sanitizer builds are optimised lightly (-O1, line tables) and leave out the benchmarks; they keep the
# assertions, so the checks and death tests the release build compiles out run there. A sanitizer finding
# fails the test that caused it. KODRUNX_JOBS chooses the parallel jobs (default: one per processor); the
# reasons of skipped tests are listed after the run.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=""
if [[ $# -gt 0 && "$1" == --sanitize=* ]]; then
  sanitize="${1#--sanitize=}"
  shift
fi

# shellcheck source=scripts/lib/release_build.sh
source scripts/lib/release_build.sh
build_dir=build
werror=ON
cmake_args=("${release_cmake_args[@]}")
case "$sanitize" in
  "") ;;
  address,undefined|undefined,address)
    build_dir=build-asan-ubsan
    export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
    export UBSAN_OPTIONS="print_stacktrace=1"
    ;;
  thread)
    build_dir=build-tsan
    # With TSan, g++ 12 reports null arguments inside RESTinio's headers that no other build sees.
    werror=OFF
    export TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
    ;;
  *)
    echo "test.sh: --sanitize takes address,undefined or thread, not '$sanitize'" >&2
    exit 2
    ;;
esac
if [ -n "$sanitize" ]; then
  cmake_args=(-DCMAKE_BUILD_TYPE=Sanitize "-DCMAKE_CXX_FLAGS_SANITIZE=-O1 -g1" "-DKODRUNX_WERROR=$werror"
              "-DKODRUNX_SANITIZE=$sanitize" -DKODRUNX_BENCHMARKS=OFF)
fi

bash scripts/install-deps.sh
# Lets ccache reuse objects between clones in different folders.
export CCACHE_BASEDIR="$PWD"
cmake -S . -B "$build_dir" "${cmake_args[@]}" >/dev/null
cmake --build "$build_dir" -j"${KODRUNX_JOBS:-$(nproc)}"
status=0
ctest --test-dir "$build_dir" --output-on-failure -j"${KODRUNX_JOBS:-$(nproc)}" "$@" || status=$?
# ctest shows the output of failed tests only: the reasons of the skipped ones come from its log.
# shellcheck source=scripts/lib/skip_reasons.sh
source scripts/lib/skip_reasons.sh
print_skip_reasons "$build_dir/Testing/Temporary/LastTest.log"
exit "$status"
