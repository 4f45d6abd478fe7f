#!/usr/bin/env bash
# Builds Phonalyx and runs every test; GUI tests use Qt's offscreen platform.
# Ends with ctest's summary line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
build=${PHONALYX_BUILD_DIR:-build}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600 | tee "$log" || status=$?
# ctest lists skipped tests after its summary; repeat the summary last.
grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true
exit "$status"
