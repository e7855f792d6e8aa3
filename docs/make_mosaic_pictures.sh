#!/usr/bin/env bash
# The README's mosaic example: three frames of the rendered planet a third of
# a turn apart, each mapped with velmora, combined with velmora_mosaic.
# Writes docs/mosaic_map_CM.png for the three maps and docs/mosaic.png.
# Needs netpbm (pnmtopng) and a build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
maps=()
for cm in 0 120 240; do
  limb=$("$bin/tools/render_disk" --out "$work/f$cm.ppm" --cm "$cm" --b0 -8)
  read -r _ ex ey < <(grep east <<<"$limb")
  read -r _ wx wy < <(grep west <<<"$limb")
  "$bin/velmora/velmora" "$work/f$cm.ppm" "$work/m$cm.ppm" "$cm" -8 "$ex" "$ey" "$wx" "$wy" 30 80 1 0.5 >/dev/null
  pnmtopng "$work/m$cm.ppm" > "docs/mosaic_map_$cm.png"
  maps+=("$work/m$cm.ppm:$cm:-8")
done
"$bin/velmora_mosaic/velmora_mosaic" --balance "$work/mosaic.png" "${maps[@]}"
cp "$work/mosaic.png" docs/mosaic.png
echo "docs/mosaic_map_{0,120,240}.png and docs/mosaic.png written"
