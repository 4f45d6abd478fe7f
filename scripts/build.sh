#!/usr/bin/env bash
# Configures and builds Phonalyx into build/ (or $PHONALYX_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PHONALYX_BUILD_DIR:-build}
# Warnings stop the build only where asked (CI and development: PHONALYX_WERROR=ON).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPHONALYX_WERROR="${PHONALYX_WERROR:-OFF}" "$@" >/dev/null
cmake --build "$build"
