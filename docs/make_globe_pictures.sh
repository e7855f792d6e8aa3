#!/usr/bin/env bash
# The README's globe pictures: the mosaic example (docs/mosaic.png, made by
# docs/make_mosaic_pictures.sh) drawn back onto the disk by velmora_globe,
# once at CM 120 with a grid and the Sun, and as a 12-frame turn.
# Writes docs/globe.png and docs/globe_turn_00.png ... docs/globe_turn_11.png.
# Needs a build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
globe=build/velmora_globe/velmora_globe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$globe" --cm 120 --b0 -8 --radius 150 --grid 30 --sun 160,0 "$work/globe.png" docs/mosaic.png >/dev/null
cp "$work/globe.png" docs/globe.png
"$globe" --cm 0 --b0 -8 --radius 56 --frames 12 "$work/turn_%02d.png" docs/mosaic.png >/dev/null
for k in $(seq -w 0 11); do cp "$work/turn_$k.png" "docs/globe_turn_$k.png"; done
echo "docs/globe.png and docs/globe_turn_{00..11}.png written"
