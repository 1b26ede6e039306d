#!/usr/bin/env bash
# Checks that the C++ sources follow .clang-format, with Debian's clang-format 14; lists the files that
# do not and fails. Fix them with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."

format=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null; then
    format="$candidate"
    break
  fi
done
if [ -z "$format" ]; then
  echo "check-format: clang-format not found (Debian package clang-format-14)" >&2
  exit 2
fi

mapfile -d '' files < <(git ls-files -z -- 'src/*.cpp' 'src/*.hpp' 'src/*.h' 'tests/*.cpp' 'tests/*.hpp' \
  'tests/*.h' 'tools/*.cpp' 'tools/*.hpp' 'tools/*.h' 'bench/*.cpp' 'bench/*.hpp' 'fuzz/*.cpp' 'fuzz/*.hpp')
[ ${#files[@]} -eq 0 ] && exit 0
"$format" --dry-run -Werror "${files[@]}"
