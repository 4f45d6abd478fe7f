#!/usr/bin/env bash
# Builds Phonalyx for release into build-package/ (or $PHONALYX_PACKAGE_DIR)
# and makes a Debian package of it with CPack. Prints the package's path.
# Needs dpkg-dev for the package's dependencies (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PHONALYX_PACKAGE_DIR:-build-package}
# Debian's hardened compiler and linker flags, as a Debian package is built.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DPHONALYX_BUILD_TESTS=OFF -DPHONALYX_BUILD_BENCH=OFF -DPHONALYX_WERROR=OFF "$@" >/dev/null
cmake --build "$build"
(cd "$build" && cpack -G DEB >/dev/null)
ls -1 "$build"/phonalyx_*.deb
