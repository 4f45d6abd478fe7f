#!/usr/bin/env bash
# Renders the program icon icons/phonalyx.svg into the PNG sizes of the
# desktop's icon theme (icons/hicolor/NxN/apps/). Needs rsvg-convert
# (Debian package librsvg2-bin). Run it after changing the SVG:
#
#     resources/tools/render_icons.sh
set -euo pipefail
cd "$(dirname "$0")/../icons"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" phonalyx.svg -o "hicolor/${size}x${size}/apps/com.vantorel.Phonalyx.png"
done
