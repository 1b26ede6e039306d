# Sourced by the scripts that start a process and wait for the line it prints when ready.

# What follows the marker on the first line of the file holding it, once the process wrote it; fails when
# the process ended first or the limit (seconds) passed.
await_line() {
  local file=$1 marker=$2 pid=$3 limit=$4 line i
  for ((i = 0; i < limit * 10; i++)); do
    line=$(grep -m1 -F -- "$marker" "$file" 2>/dev/null || true)
    if [ -n "$line" ]; then
      echo "${line#*"$marker"}"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
