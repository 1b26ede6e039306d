#!/usr/bin/env bash
# Load on GET /v1/platforms/CODESYS/types: the running kodrunx (demo configuration) against nginx serving
# the same bytes as a static file. Both servers get the same CPUs, wrk gets others, and every round runs
# wrk with the same threads, connections and duration over keep-alive connections, kodrunx and nginx in
# turn. Prints requests/s of each round and the medians with their ratio. Installs nothing.
#
#   bench/load_types_route.sh [build folder, default build]
#
# Environment:
#   KODRUNX_LOAD_SERVER_CPUS  CPUs of both servers (taskset list, default 0,1)
#   KODRUNX_LOAD_WRK_CPUS     CPUs of wrk (default 2,3)
#   KODRUNX_LOAD_THREADS      wrk threads (default 2)
#   KODRUNX_LOAD_CONNECTIONS  wrk connections (default 64)
#   KODRUNX_LOAD_DURATION     seconds per round (default 10)
#   KODRUNX_LOAD_ROUNDS       rounds (default 3)
#   KODRUNX_LOAD_PERF         a file name: records `perf record -g` of kodrunx during its first round there
#   KODRUNX_LOAD_KODRUNX      the kodrunx program to measure, such as an earlier build (default: the build
#                             folder's; it runs in the build folder either way)
#   KODRUNX_LOAD_KEEP         set: the temporary folder (logs, nginx configuration, wrk output) is kept
#   KODRUNX_LOAD_RESULT       a file name: the medians and their ratio are written there as JSON
#                             (kodrunx_requests_per_s, nginx_requests_per_s, ratio), for scripts/bench.sh
#
# Exit status: 0 when both were measured (whether or not kodrunx reached nginx's rate), 1 when something
# failed, 2 when nginx, wrk or the build is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" 2>/dev/null && pwd) || build=""

server_cpus=${KODRUNX_LOAD_SERVER_CPUS:-0,1}
wrk_cpus=${KODRUNX_LOAD_WRK_CPUS:-2,3}
threads=${KODRUNX_LOAD_THREADS:-2}
connections=${KODRUNX_LOAD_CONNECTIONS:-64}
duration=${KODRUNX_LOAD_DURATION:-10}
rounds=${KODRUNX_LOAD_ROUNDS:-3}
perf_file=${KODRUNX_LOAD_PERF:-}
route=/v1/platforms/CODESYS/types

say() { echo "load: $*"; }
die() {
  echo "load: $*" >&2
  exit 1
}
missing() {
  echo "load: $*" >&2
  exit 2
}

for tool in nginx wrk taskset curl ss; do
  command -v "$tool" >/dev/null ||
    missing "$tool not found; install the packages with: apt-get install nginx-light wrk util-linux curl iproute2"
done
[ -n "$perf_file" ] && { command -v perf >/dev/null || missing "perf not found (apt-get install linux-perf)"; }
if [ -z "$build" ] || [ ! -x "$build/kodrunx" ]; then
  missing "no kodrunx in ${1:-build}; build it first (cmake --build build --target kodrunx)"
fi
program=$(realpath "${KODRUNX_LOAD_KODRUNX:-$build/kodrunx}")
[ -x "$program" ] || missing "$program is not a program"

work=$(mktemp -d "${TMPDIR:-/tmp}/kodrunx-load.XXXXXX")
# Started by root, nginx's workers run as nobody: the static file must be readable for them.
chmod 755 "$work"
kodrunx_pid=""
nginx_pid=""
perf_pid=""
stop_pid() {
  local pid=$1 i
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for ((i = 0; i < 50; i++)); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}
cleanup() {
  trap - EXIT INT TERM
  stop_pid "$perf_pid"
  stop_pid "$kodrunx_pid"
  stop_pid "$nginx_pid"
  [ -n "${KODRUNX_LOAD_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# shellcheck source=scripts/lib/await_line.sh
source scripts/lib/await_line.sh

# kodrunx as demo.sh starts it: from the build folder, whose defaults find the bundled configuration. Its
# log, projects and discovery address are kept away from anything real.
# wrk's connections all come from loopback: one address may hold them all, with room for the probes
# (an earlier build without the option has no such limit).
limits=()
if "$program" -h 2>&1 | grep -- "-connections-per-address" >/dev/null; then
  limits=(-connections-per-address "$((connections + 16))")
fi
(cd "$build" && exec taskset -c "$server_cpus" "$program" -port 0 -ip 127.0.0.1 -log-path "$work/kodrunx.log" \
  -project "$work/proj" -discovery http://127.0.0.1:9 "${limits[@]}" >"$work/kodrunx.out" 2>"$work/kodrunx.err") &
kodrunx_pid=$!
listening=$(await_line "$work/kodrunx.err" "server listens on " "$kodrunx_pid" 60) ||
  die "kodrunx did not start: $(cat "$work/kodrunx.err")"
origin=${listening%%, log file *}
kodrunx_port=${origin##*:}
kodrunx_url="http://127.0.0.1:$kodrunx_port$route"

mkdir -p "$work/www${route%/*}"
status=$(curl -s -o "$work/www$route" -w '%{http_code}' "$kodrunx_url") || die "kodrunx did not answer $route"
[ "$status" = 200 ] || die "kodrunx answered $route with status $status: $(cat "$work/www$route")"

# A free loopback port for nginx: one nobody listens on; nginx's own bind failure is the final word.
free_port() {
  local port
  for ((;;)); do
    port=$((20000 + RANDOM % 40000))
    ss -Htln "sport = :$port" | grep -q . || {
      echo "$port"
      return
    }
  done
}

# One worker per server CPU, the files in the work folder, no access log (kodrunx logs no request at info).
server_cpu_count=$(taskset -c "$server_cpus" nproc)
start_nginx() {
  local port=$1
  mkdir -p "$work/nginx"
  cat >"$work/nginx/nginx.conf" <<EOF
daemon off;
worker_processes $server_cpu_count;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  default_type "application/json; charset=utf-8";
  keepalive_requests 100000000;
  keepalive_timeout 75s;
  sendfile on;
  tcp_nopush on;
  open_file_cache max=64 inactive=60s;
  open_file_cache_valid 60s;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
  }
}
EOF
  taskset -c "$server_cpus" nginx -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" \
    >"$work/nginx/out" 2>&1 &
  nginx_pid=$!
}
for ((attempt = 0; ; attempt++)); do
  nginx_port=$(free_port)
  start_nginx "$nginx_port"
  nginx_url="http://127.0.0.1:$nginx_port$route"
  for ((i = 0; i < 50; i++)); do
    curl -sf -o "$work/nginx-answer" "$nginx_url" 2>/dev/null && break
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$nginx_pid" 2>/dev/null && break
  [ "$attempt" -lt 5 ] || die "nginx did not start: $(cat "$work/nginx/out" "$work/nginx/error.log" 2>/dev/null)"
done
cmp -s "$work/www$route" "$work/nginx-answer" || die "nginx does not answer the bytes kodrunx answered"
say "kodrunx $kodrunx_url and nginx $nginx_url on CPUs $server_cpus, wrk on CPUs $wrk_cpus"
say "answer: $(wc -c <"$work/www$route") bytes; wrk -t$threads -c$connections -d${duration}s, $rounds rounds"

# Requests/s of one wrk run; fails on socket errors or answers other than 2xx.
run_wrk() {
  local url=$1 seconds=$2 out
  out=$(taskset -c "$wrk_cpus" wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency "$url") ||
    die "wrk failed against $url"
  echo "$out" >>"$work/wrk.log"
  if grep -q -E "Non-2xx|Socket errors" <<<"$out"; then
    echo "$out" >&2
    die "wrk saw errors against $url"
  fi
  awk '/^Requests\/sec:/ { print $2 }' <<<"$out"
}

run_wrk "$kodrunx_url" 2 >/dev/null
run_wrk "$nginx_url" 2 >/dev/null
kodrunx_rates=()
nginx_rates=()
for ((round = 1; round <= rounds; round++)); do
  if [ -n "$perf_file" ] && [ "$round" -eq 1 ]; then
    perf record -g -o "$perf_file" -p "$kodrunx_pid" -- sleep "$duration" >"$work/perf.out" 2>&1 &
    perf_pid=$!
  fi
  kodrunx_rates+=("$(run_wrk "$kodrunx_url" "$duration")")
  if [ -n "$perf_pid" ]; then
    wait "$perf_pid" || true
    perf_pid=""
    say "profile of kodrunx in $perf_file (perf report -i $perf_file --no-children)"
  fi
  nginx_rates+=("$(run_wrk "$nginx_url" "$duration")")
  say "round $round: kodrunx ${kodrunx_rates[-1]} requests/s, nginx ${nginx_rates[-1]} requests/s"
done

# The answer after the load is still the one served before it.
if ! curl -s -o "$work/after" "$kodrunx_url" || ! cmp -s "$work/www$route" "$work/after"; then
  die "kodrunx's answer changed under load"
fi

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
kodrunx_rate=$(median "${kodrunx_rates[@]}")
nginx_rate=$(median "${nginx_rates[@]}")
ratio=$(awk -v k="$kodrunx_rate" -v n="$nginx_rate" 'BEGIN { printf "%.2f", k / n }')
verdict=$(awk -v r="$ratio" 'BEGIN { print (r >= 1.0 ? "reached" : "not reached") }')
say "median: kodrunx $kodrunx_rate requests/s, nginx $nginx_rate requests/s: kodrunx at ${ratio}x nginx" \
  "(goal >= 1.0x: $verdict)"
if [ -n "${KODRUNX_LOAD_RESULT:-}" ]; then
  printf '{"kodrunx_requests_per_s": %s, "nginx_requests_per_s": %s, "ratio": %s}\n' \
    "$kodrunx_rate" "$nginx_rate" "$ratio" >"$KODRUNX_LOAD_RESULT"
fi
