#!/usr/bin/env bash
# Writes tests/golden/DemoPlant anew from the reproducible demo generation, for a change to what a
# generation writes that is meant; review the diff (git diff tests/golden) before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/release_build.sh
source scripts/lib/release_build.sh
configure_release_build
cmake --build build -j"$(nproc)" --target test_e2e >/dev/null
KODRUNX_UPDATE_GOLDEN=1 ctest --test-dir build -R '^e2e\.GoldenOutput\.' --output-on-failure
git --no-pager diff --stat -- tests/golden
