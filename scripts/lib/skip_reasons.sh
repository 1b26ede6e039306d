# Sourced by test.sh: ctest prints the output of failed tests only, so the reasons of the skipped ones are
# taken from its log of the last run.

# One line per skipped test of the log: its name and the reason it gave (GoogleTest's message after
# "Skipped", or a line of its own that begins with "skipped: ").
print_skip_reasons() {
  local log=$1
  [ -f "$log" ] || return 0
  awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $3; reason = ""; in_skip = 0; next }
    /^\[  SKIPPED \]/ { if (in_skip) { report(); in_skip = 0 } next }
    in_skip { reason = reason (reason == "" ? "" : " ") $0; next }
    /: Skipped$/ { in_skip = 1; next }
    /^skipped: / { reason = substr($0, 10); report(); next }
    function report() {
      if (!(name in seen)) { seen[name] = 1; count++; lines[count] = "  " name ": " reason }
    }
    END {
      if (count == 0) exit
      print "Skipped tests and why:"
      for (i = 1; i <= count; i++) print lines[i]
    }
  ' "$log"
}
