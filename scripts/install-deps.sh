#!/usr/bin/env bash
# Installs the Debian packages the scripts need, one group after the other, and says per group what it
# installs and how much it downloads. Idempotent: only what is missing is fetched.
#
#   scripts/install-deps.sh             everything for Linux: build, tests, checks, package
#   scripts/install-deps.sh --demo      only what the build and the demo need (no browser, no fuzzing)
#   scripts/install-deps.sh --package   what the demo needs and what builds and tries the Debian package
#   scripts/install-deps.sh --windows   what the Windows cross build and its tests under wine need
#   scripts/install-deps.sh --bench     the peer and load tools of the benchmarks (not needed by CI)
set -euo pipefail

# name|what it is for|packages
build="build|compiler, CMake and the libraries|build-essential cmake pkg-config ccache git
  librestinio-dev libasio-dev libfmt-dev libhttp-parser-dev libcurl4-openssl-dev nlohmann-json3-dev
  libyaml-cpp-dev libpugixml-dev libre2-dev libspdlog-dev libexpected-dev libjemalloc-dev"
# The build folder the demo shares with the tests configures them too: their libraries are small.
test_libraries="test libraries|GoogleTest and Google Benchmark|libgtest-dev libgmock-dev libbenchmark-dev"
checks="checks|schema checks, HTTP client, formatter, watcher script and docs tests|libxml2-utils curl clang-format-14 python3
  python3-jsonschema python3-yaml"
browser="browser|the status page test in a headless browser|chromium"
fuzzing="fuzzing|clang and libFuzzer|clang-14 libfuzzer-14-dev libclang-rt-14-dev"
package="package|building and trying the Debian package|file dpkg-dev curl mmdebstrap"
bench="bench|nginx and wrk for the types route load benchmark, perf for its profile|nginx-light wrk linux-perf"
windows="windows|the cross compiler, wine, and what builds Debian's source packages|g++-mingw-w64-x86-64-posix
  wine64 dpkg-dev xz-utils cmake make ccache python3 perl nlohmann-json3-dev libexpected-dev libasio-dev
  librestinio-dev"

case "${1:-}" in
  "") groups=("$build" "$test_libraries" "$checks" "$browser" "$fuzzing" "$package") ;;
  --demo) groups=("$build" "$test_libraries") ;;
  --package) groups=("$build" "$test_libraries" "$package") ;;
  --windows) groups=("$windows") ;;
  --bench) groups=("$bench") ;;
  *)
    echo "install-deps: unknown argument '$1' (--demo, --package, --windows or --bench)" >&2
    exit 2
    ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

sudo_cmd=()
updated=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
apt() {
  if ! "${sudo_cmd[@]}" apt-get "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps: apt-get $* failed" >&2
    exit 1
  fi
}

for group in "${groups[@]}"; do
  IFS='|' read -r name purpose list <<<"$(echo "$group" | tr '\n' ' ')"
  read -r -a packages <<<"$list"
  missing=()
  for pkg in "${packages[@]}"; do installed "$pkg" || missing+=("$pkg"); done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: $name ($purpose): all ${#packages[@]} packages present"
    continue
  fi
  if [ "$(id -u)" -ne 0 ] && [ ${#sudo_cmd[@]} -eq 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps: need root or sudo for: ${missing[*]}" >&2; exit 1; }
    sudo_cmd=(sudo)
  fi
  if [ "$updated" -eq 0 ]; then
    apt update -qq
    updated=1
  fi
  # What apt would fetch, dependencies included (those already downloaded are not listed).
  uris=$(apt-get install --print-uris -qq --no-install-recommends "${missing[@]}" 2>/dev/null || true)
  count=$(grep -c "^'" <<<"$uris" || true)
  megabytes=$(awk '/^'\''/ { bytes += $3 } END { printf "%.1f", bytes / 1000000 }' <<<"$uris")
  echo "install-deps: $name ($purpose): installing ${missing[*]}; $count packages with their" \
       "dependencies, $megabytes MB to download"
  apt install -y -qq --no-install-recommends "${missing[@]}"
done
