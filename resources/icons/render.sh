#!/usr/bin/env bash
# Draws the program's icon in the hicolor sizes the desktop menus ask for, from the same shapes as
# clipora.svg: an orange rounded square with a dark rim and a white play triangle, on a 32-unit
# grid. The 16 and 32 pixel icons (../clipora-16.png, ../clipora-32.png) are drawn by hand and
# are used as they are. Needs ImageMagick; the results are kept in the repository.
set -euo pipefail
cd "$(dirname "$0")"
unit=32   # pixels per grid unit while drawing; each size is scaled down from 1024 x 1024
at() { awk -v v="$1" -v u="$unit" 'BEGIN { printf "%g", v * u }'; }
for size in 48 64 128 256; do
  convert -size 1024x1024 xc:none \
    -fill '#f2a51a' -stroke '#b8760a' -strokewidth "$unit" \
    -draw "roundrectangle $(at 1.5),$(at 1.5) $(at 30.5),$(at 30.5) $(at 5),$(at 5)" \
    -stroke none -fill white \
    -draw "polygon $(at 11),$(at 7.5) $(at 11),$(at 24.5) $(at 25.2),$(at 16)" \
    -filter Box -resize "${size}x${size}" -depth 8 -define png:exclude-chunks=date,time -strip \
    "PNG32:clipora-$size.png"
done
