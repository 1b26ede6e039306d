#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: only what is missing is fetched.
#
#   scripts/install-deps.sh             what the Linux build, its tests and the demo need
#   scripts/install-deps.sh --windows   what the Windows cross build and its tests under wine need
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache git
  librestinio-dev libasio-dev libfmt-dev libhttp-parser-dev
  libcurl4-openssl-dev nlohmann-json3-dev libyaml-cpp-dev libpugixml-dev libre2-dev
  libspdlog-dev
  libexpected-dev libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-utils curl clang-format-14
  chromium
  clang-14 libfuzzer-14-dev libclang-rt-14-dev
  libjemalloc-dev
  python3-jsonschema python3-yaml
)
if [ "${1:-}" = "--windows" ]; then
  # The cross compiler, wine to run its programs, and what unpacks and builds Debian's source packages.
  packages=(g++-mingw-w64-x86-64-posix wine64 dpkg-dev xz-utils cmake make ccache python3 perl
            nlohmann-json3-dev libexpected-dev libasio-dev librestinio-dev)
fi

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo for: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { "${sudo_cmd[@]}" apt-get update -qq && "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "install-deps: failed to install: ${missing[*]}" >&2
  exit 1
fi
