#!/usr/bin/env bash
# Configures and builds Phonalyx into build/ (or $PHONALYX_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PHONALYX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build"
