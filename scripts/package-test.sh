#!/usr/bin/env bash
# Builds the Debian package in build/ and tries it as a user would: installed with apt-get into a fresh
# Debian chroot of this machine's release (made with mmdebstrap once and cached in ~/.cache/kodrunx), it
# must print its version, serve the status page at GET /, answer a demo generation with 200 through the
# installed stand-ins, and run "kodrunx generate" and kodrunx-demo from empty folders.
#
# Without root (or sudo) or mmdebstrap, the package is unpacked into a fresh prefix instead and the same
# checks run there (apt-get then only simulates the install).
set -euo pipefail
cd "$(dirname "$0")/.."

say() { echo "package-test: $*"; }
fail() {
  echo "package-test: $*" >&2
  [ -n "${outside_work:-}" ] && [ -f "$outside_work/kodrunx.log" ] && tail -n 20 "$outside_work/kodrunx.log" >&2
  exit 1
}

# The checks: `in_env` runs a command inside the environment, $usr is the package's /usr there, $tmp a
# scratch folder there, and $outside the environment's root as seen from here.
in_env() { if [ "$mode" = chroot ]; then chroot "$root" "$@"; else "$@"; fi; }
# The same for a program started in the background: exec'd, so that $! is the program itself and stopping
# it stops the program, not only the shell that started it.
in_env_exec() { if [ "$mode" = chroot ]; then exec chroot "$root" "$@"; else exec "$@"; fi; }

# shellcheck source=scripts/lib/stop_processes.sh
source scripts/lib/stop_processes.sh
started=()
stop_started() {
  stop_processes "${started[@]}"
  started=()
}

run_checks() {
  # shellcheck source=scripts/lib/await_line.sh
  source scripts/lib/await_line.sh
  trap stop_started EXIT
  local bin="$usr/bin" version dms port page answer status
  local work="$tmp/kodrunx-work" generate="$tmp/kodrunx-generate" demo="$tmp/kodrunx-demo"
  outside_work="$outside$work"
  mkdir -p "$outside_work" "$outside$generate"

  version=$(in_env "$bin/kodrunx" --version)
  [[ "$version" =~ ^kodrunx\ [0-9]+\.[0-9]+\.[0-9]+\ \(git\ [^\)]+\)$ ]] || fail "--version printed '$version'"
  say "$version"

  in_env_exec "$bin/kodrunx-dms-sim" -port 0 -plant "$usr/share/kodrunx/demo/plant.json" \
    >"$outside_work/dms.out" 2>"$outside_work/dms.err" &
  started+=($!)
  dms=$(await_line "$outside_work/dms.out" "listening on " "${started[-1]}" 30) ||
    fail "the DMS stand-in did not start: $(cat "$outside_work/dms.err")"

  # From an empty folder; port 1 on loopback refuses, so the discovery registration just keeps retrying.
  in_env_exec sh -c "cd $work && exec $bin/kodrunx -ip 127.0.0.1 -port 0 -discovery http://127.0.0.1:1" \
    >"$outside_work/kodrunx.out" 2>"$outside_work/kodrunx.err" &
  started+=($!)
  port=$(await_line "$outside_work/kodrunx.err" "server listens on http://127.0.0.1:" "${started[-1]}" 60) ||
    fail "kodrunx did not start: $(cat "$outside_work/kodrunx.err")"
  port=${port%%,*}

  page=$(curl -sS --max-time 10 "http://127.0.0.1:$port/")
  [[ "$page" == *"<html"* ]] || fail "GET / is not the status page: '${page:0:200}'"
  say "GET / serves the status page"

  cat >"$outside_work/request.json" <<JSON
{"platform": "CODESYS", "name": "PLC1", "ip": "10.0.0.2", "subnet": "255.255.255.0", "gateway": "10.0.0.1",
 "port": 11740, "plcType": "DemoControl S", "protocol": "Modbus", "libraryName": "NorvikLib",
 "libraryVersion": "1.0.0", "source": {"endpoint": "$dms/json_data"}}
JSON
  status=$(curl -sS --max-time 300 -o "$outside_work/answer.json" -w '%{http_code}' \
    -X POST --data-binary @"$outside_work/request.json" "http://127.0.0.1:$port/v1/platforms/generatePLC")
  answer=$(cat "$outside_work/answer.json")
  [ "$status" = 200 ] || fail "the demo generation answered $status: $answer"
  [[ "$answer" == *"Generate type: 'DemoControl S' on platform: 'CODESYS'"* ]] ||
    fail "the demo generation's answer is '$answer'"
  [ -s "$outside_work/proj/DemoPlant/cfg/PLCOpenXMLImportApp.xml" ] || fail "the generation wrote no project"
  say "a demo generation answered 200 through the installed CODESYS stand-in"

  cp "$outside_work/request.json" "$outside$generate/request.json"
  in_env sh -c "cd $generate && exec $bin/kodrunx generate --request request.json" \
    >"$outside$generate/out" 2>"$outside$generate/err" ||
    fail "kodrunx generate failed: $(tail -n 20 "$outside$generate/err")"
  [ -s "$outside$generate/proj/DemoPlant/cfg/PLCOpenXMLImportApp.xml" ] || fail "kodrunx generate wrote no project"
  say "kodrunx generate ran from an empty folder"

  in_env sh -c "cd $tmp && exec $bin/kodrunx-demo $demo" >"$outside_work/demo.out" 2>&1 ||
    fail "kodrunx-demo failed: $(cat "$outside_work/demo.out")"
  grep -q "^generation succeeded" "$outside_work/demo.out" || fail "kodrunx-demo reported no generation"
  [ -s "$outside$demo/proj/DemoPlant/cfg/PLCOpenXMLImportApp.xml" ] || fail "kodrunx-demo wrote no project"
  say "kodrunx-demo ran the demo into the folder it was given"

  stop_started
}

# Inside the private mount namespace of the chroot mode: its mounts end with it.
if [ "${1:-}" = --in-chroot ]; then
  mode=chroot root=$2 deb=$3 usr=/usr tmp=/tmp outside=$2
  mount -t proc proc "$root/proc"
  cp "$deb" "$root/tmp/"
  chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "/tmp/$(basename "$deb")" \
    >"$root/tmp/apt.log" 2>&1 || { cat "$root/tmp/apt.log" >&2; fail "apt-get install of the package failed"; }
  say "installed with apt-get into a fresh $(. "$root/etc/os-release" && echo "$PRETTY_NAME") chroot"
  run_checks
  exit 0
fi

bash scripts/install-deps.sh --package
# shellcheck source=scripts/lib/release_build.sh
source scripts/lib/release_build.sh
configure_release_build
cmake --build build -j"${KODRUNX_JOBS:-$(nproc)}" --target kodrunx kodrunx-template kodrunx-dms-sim kodrunx-codesys-sim kodrunx-client
rm -f build/kodrunx_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls "$PWD"/build/kodrunx_*.deb)
say "$deb"

contents=$(dpkg-deb -c "$deb")
for file in usr/bin/kodrunx usr/bin/kodrunx-dms-sim usr/bin/kodrunx-codesys-sim usr/bin/kodrunx-client \
            usr/bin/kodrunx-demo usr/bin/kodrunx-template usr/share/kodrunx/cfg/KodrunX/platforms.yaml \
            usr/share/kodrunx/cfg/KodrunX/PLCDefinitions/CODESYS.yaml usr/share/kodrunx/cfg/KodrunX/PLCTypes/CODESYS.yaml \
            usr/share/kodrunx/cfg/KodrunX/PLCProtocols/CODESYS.yaml \
            usr/share/kodrunx/cfg/KodrunX/codesysFileWatcher/codesys_filewatcher.py \
            usr/share/kodrunx/demo/plant.json usr/share/kodrunx/demo/iomapping/PLC1_IOMapping.yaml; do
  grep -q " \./$file\$" <<<"$contents" || fail "$file is not in the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libcurl* ]] || fail "the package names no library dependencies"
# Every dependency must be installable from the distribution's archive.
apt-get install --simulate -qq "$deb" >/dev/null || fail "its dependencies cannot be installed"

scratch=$(mktemp -d)
trap 'rm -rf --one-file-system "$scratch"' EXIT
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo -n)
if command -v mmdebstrap >/dev/null && "${as_root[@]}" true 2>/dev/null; then
  # The chroot holds the package's dependencies already, so that the install needs no package lists;
  # it is made anew when they change.
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  names=$(echo "$depends" | sed 's/([^)]*)//g; s/[[:space:]]//g')
  cache="$HOME/.cache/kodrunx/package-test"
  image="$cache/$codename-$(echo "$names" | sha256sum | cut -c1-16).tar"
  if [ ! -f "$image" ]; then
    say "making a $codename chroot with the package's dependencies (once; cached in $cache)"
    mkdir -p "$cache"
    rm -f "$cache"/*.tar
    # This machine's own apt sources and settings (mirror, proxy).
    sources=()
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
      [ -s "$file" ] && sources+=("$file")
    done
    aptopts=()
    for file in /etc/apt/apt.conf.d/*; do [ -f "$file" ] && aptopts+=(--aptopt="$file"); done
    "${as_root[@]}" mmdebstrap --quiet --variant=apt --include="$names" "${aptopts[@]}" \
      "$codename" "$cache/partial.tar" "${sources[@]}" || fail "mmdebstrap could not make the chroot"
    mv "$cache/partial.tar" "$image"
  fi
  mkdir "$scratch/root"
  "${as_root[@]}" tar -xf "$image" -C "$scratch/root"
  status=0
  "${as_root[@]}" unshare --mount --propagation private --fork -- bash "$0" --in-chroot "$scratch/root" "$deb" ||
    status=$?
  "${as_root[@]}" rm -rf --one-file-system "$scratch/root"
  [ "$status" -eq 0 ] || exit "$status"
else
  say "no mmdebstrap or no root: trying the package in a fresh prefix instead of a chroot"
  mode=prefix outside=""
  dpkg-deb -x "$deb" "$scratch/prefix"
  usr="$scratch/prefix/usr"
  tmp="$scratch/tmp"
  # As installed there: the PLC types name the stand-in of that prefix.
  sed -i "s#codesysPath: /usr/bin/#codesysPath: $usr/bin/#" "$usr/share/kodrunx/cfg/KodrunX/PLCTypes/CODESYS.yaml"
  run_checks
fi
say "the package installs and runs the demo"
