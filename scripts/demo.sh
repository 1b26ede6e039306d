#!/usr/bin/env bash
# The demo in one command: installs what is missing, builds, starts the DMS stand-in on the demo plant and
# the service, each on a free port, generates the demo PLC while its progress rows stream, summarises the
# project written and stops everything it started (also on Ctrl+C or a failure).
#
#   scripts/demo.sh           exit status 0 when the generation succeeded
#   scripts/demo.sh --serve   the same, then keeps the service and the stand-ins running until Ctrl+C
#
# Further arguments go to kodrunx; KODRUNX_PORT chooses its port (default: a free one), KODRUNX_JOBS the
# build's parallel jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

serve=0
if [ "${1:-}" = "--serve" ]; then
  serve=1
  shift
fi

say() { echo "demo: $*"; }
die() {
  echo "demo: $*" >&2
  exit 1
}

# shellcheck source=scripts/lib/await_line.sh
source scripts/lib/await_line.sh
# shellcheck source=scripts/lib/stop_processes.sh
source scripts/lib/stop_processes.sh

started=()
stop_started() {
  trap - EXIT INT TERM
  stop_processes "${started[@]}"
  [ ${#started[@]} -eq 0 ] || say "stopped what the demo started"
}
trap stop_started EXIT
trap 'echo; say "interrupted"; exit 130' INT TERM

bash scripts/install-deps.sh --demo || die "the packages could not be installed (see above)"
# shellcheck source=scripts/lib/release_build.sh
source scripts/lib/release_build.sh
configure_release_build || die "cmake could not configure build/"
say "building (the first build takes a few minutes; its output goes to build/demo-build.log)"
cmake --build build -j"${KODRUNX_JOBS:-$(nproc)}" --target kodrunx kodrunx-dms-sim kodrunx-codesys-sim kodrunx-client \
  >build/demo-build.log 2>&1 &
build_pid=$!
started+=("$build_pid")
# The build's own percentage every few seconds, so that a long first build visibly moves.
seconds=0
while kill -0 "$build_pid" 2>/dev/null; do
  sleep 1
  seconds=$((seconds + 1))
  if ((seconds % 5 == 0)); then
    percent=$(grep -o '^\[ *[0-9]*%\]' build/demo-build.log | tail -n 1 | tr -d '[] ' || true)
    say "building: ${percent:-0%} after ${seconds} s"
  fi
done
build_status=0
wait "$build_pid" || build_status=$?
started=()
if [ "$build_status" -ne 0 ]; then
  tail -n 30 build/demo-build.log >&2
  die "the build failed; the whole output is in build/demo-build.log"
fi

# The defaults of kodrunx find the demo configuration from build/, and the demo PLC types start the
# CODESYS stand-in from there.
cd build
# The demo's IO mapping document goes where a generation of the demo plant looks for it: the project's
# configuration folder below the default project folder.
mkdir -p ../proj/DemoPlant/cfg
cp ../demo/iomapping/PLC1_IOMapping.yaml ../proj/DemoPlant/cfg/

run=demo
rm -rf "$run"
mkdir -p "$run"

./kodrunx-dms-sim -port 0 -plant ../demo/plant.json -log "$run/dms-requests.log" >"$run/dms.out" 2>"$run/dms.err" &
started+=($!)
dms=$(await_line "$run/dms.out" "listening on " "${started[-1]}" 30) ||
  die "the DMS stand-in did not start: $(cat "$run/dms.err")"
say "DMS stand-in serving the demo plant on $dms/json_data"

./kodrunx -port "${KODRUNX_PORT:-0}" "$@" >"$run/kodrunx.out" 2>"$run/kodrunx.err" &
started+=($!)
listening=$(await_line "$run/kodrunx.err" "server listens on " "${started[-1]}" 60) ||
  die "kodrunx did not start: $(cat "$run/kodrunx.err")"
origin=${listening%%, log file *}
host=${origin#http://}
port=${host##*:}
host=${host%:*}
case $host in "[::]" | "0.0.0.0") host=127.0.0.1 ;; esac
service="http://$host:$port"
sed 's/^/demo: /' "$run/kodrunx.err"

# The stand-in's own address, so that nothing else that answers on the default DMS port is read.
cat >"$run/request.json" <<EOF
{"platform": "CODESYS", "name": "PLC1", "ip": "10.0.0.2", "subnet": "255.255.255.0", "gateway": "10.0.0.1",
 "port": 11740, "plcType": "DemoControl S", "protocol": "Modbus", "libraryName": "NorvikLib",
 "libraryVersion": "1.0.0", "source": {"endpoint": "$dms/json_data"}}
EOF
say "generating the demo PLC (POST $service/v1/platforms/generatePLC with build/$run/request.json)"
status=0
./kodrunx-client --service "$service" --request "$run/request.json" --projects ../proj || status=$?
if [ "$status" -ne 0 ]; then
  say "the generation failed; the service's log is $root/build/kodrunx.log"
fi

if [ "$serve" -eq 1 ]; then
  say "serving until Ctrl+C:"
  say "  kodrunx           $service (status channel ws://$host:$port/v1/status; log build/kodrunx.log)"
  say "  status page       $service/"
  say "  DMS stand-in      $dms/json_data (requests in build/$run/dms-requests.log)"
  say "  CODESYS stand-in  started by kodrunx for the project, ends with it"
  say "  try: curl -s -X POST $service/v1/platforms/generatePLC -d @build/$run/request.json"
  wait "${started[1]}" || true
  say "kodrunx ended"
fi
exit "$status"
