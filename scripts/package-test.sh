#!/usr/bin/env bash
# Builds the Debian package in build/ (the test script's build), unpacks it into a scratch root and runs
# the kodrunx found there as an installed one: --version, then a start from an empty working directory
# that must find the installed configuration, answer the platform list and stop on SIGTERM with status 0.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKODRUNX_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
rm -f build/kodrunx_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/kodrunx_*.deb)

scratch=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "package-test: $*" >&2
  [ -f "$scratch/work/kodrunx.log" ] && tail -n 20 "$scratch/work/kodrunx.log" >&2
  exit 1
}

echo "package-test: $deb"
dpkg-deb -f "$deb" Depends | grep -q libcurl || fail "the package names no library dependencies"
if command -v apt-get >/dev/null; then
  # Every dependency must be installable from the distribution's archive.
  apt-get install --simulate -qq "$PWD/$deb" >/dev/null || fail "its dependencies cannot be installed"
fi
dpkg-deb -x "$deb" "$scratch/unpacked"
bin="$scratch/unpacked/usr/bin"
for file in usr/bin/kodrunx usr/bin/kodrunx-dms-sim usr/bin/kodrunx-template \
            usr/share/kodrunx/cfg/KodrunX/platforms.yaml usr/share/kodrunx/demo/plant.json; do
  [ -e "$scratch/unpacked/$file" ] || fail "$file is not in the package"
done

version=$("$bin/kodrunx" --version)
[[ "$version" =~ ^kodrunx\ [0-9]+\.[0-9]+\.[0-9]+\ \(git\ [^\)]+\)$ ]] || fail "--version printed '$version'"
echo "package-test: $version"

mkdir "$scratch/work"
cd "$scratch/work"
# Port 1 on loopback refuses: the discovery registration just keeps retrying.
"$bin/kodrunx" -log-type debug -discovery http://127.0.0.1:1 >kodrunx.out 2>&1 &
pid=$!
port=""
for _ in $(seq 200); do
  port=$(sed -n 's/.*"msg":"serving on http:\/\/.*:\([0-9]*\)".*/\1/p' kodrunx.log 2>/dev/null | head -n 1 || true)
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null || fail "kodrunx ended at start: $(cat kodrunx.out)"
  sleep 0.1
done
[ -n "$port" ] || fail "kodrunx did not serve within 20 s"
platforms=$(curl -sS --max-time 10 "http://127.0.0.1:$port/v1/platforms")
[[ "$platforms" == *'"name":"CODESYS"'* ]] || fail "the platform list from the installed configuration is '$platforms'"
grep -q "usr/share/kodrunx/cfg/KodrunX/PLCDefinitions" kodrunx.log || fail "the installed configuration was not read"

kill -TERM "$pid"
status=0
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "kodrunx did not stop within 10 s of SIGTERM"
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "kodrunx ended with status $status after SIGTERM"
echo "package-test: the installed kodrunx ran from $(pwd) and stopped cleanly"
