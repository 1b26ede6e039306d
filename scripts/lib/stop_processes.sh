# stop_processes PID...: asks each process to end, gives it ten seconds (a service ends the CODESYS
# stand-in it started before it ends itself), then kills what is left.
stop_processes() {
  local pid i
  for pid in "$@"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "$@"; do
    for ((i = 0; i < 100; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  done
}
