#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Phonalyx
# needs, and any further packages named as arguments. Quick when everything is
# present already.
#
#     scripts/install-deps.sh [PACKAGE...]
set -euo pipefail

packages=(
  cmake ninja-build g++ pkgconf
  qt6-base-dev libgl-dev
  libzip-dev zlib1g-dev libisal-dev libpugixml-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation
  # independent checks of the workbooks we write, used by the tests
  python3 python3-openpyxl xsltproc libxml2-utils unzip
  # independent readers of the legacy .xls workbooks we write
  python3-xlrd libreoffice-calc-nogui gnumeric
  # the OpenDocument schema (shipped in emacs-common) and a RELAX NG validator
  emacs-common jing
  # the Debian package (scripts/package.sh) and the checks of what it installs
  dpkg-dev lintian desktop-file-utils appstream
  # screenshots of the window under a virtual X server with a window manager
  xvfb openbox xdotool x11-utils imagemagick
  # the batch recipe's scheduler, tried by the command line's tests
  parallel
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
