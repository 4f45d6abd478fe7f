#!/usr/bin/env bash
# Builds Phonalyx and runs every test; GUI tests use Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${PHONALYX_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
