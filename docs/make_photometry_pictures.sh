#!/usr/bin/env bash
# The README's photometry example: a frame of Jupiter from the true-spheroid
# renderer with the geometry of 2026-12-24 03:12:24 UTC (velmora_ephem) and
# Minnaert limb darkening (k 0.9, 0.85, 0.8), mapped by velmora_map with the
# law left in (--photometry none) and fitted and divided out (the default).
# Writes docs/photometry_frame.png, docs/photometry_map_none.png and
# docs/photometry_map.png and prints what velmora_map says.
# Needs netpbm (pngtopnm, pnmdepth, pnmtopng) and a build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
time=2026-12-24T03:12:24
frame=2026-12-24-0312_4.png
eph=$("$bin/velmora_ephem/velmora_ephem" --json jupiter "$time" 2>/dev/null)
value() { grep -o "\"$1\": [^,}]*" <<<"$eph" | head -1 | cut -d' ' -f2; }
cm=$(value cm_system_ii) b0=$(value b0) p=$(value p) ds=$(value ds)
sun=$(value subsolar_lon_system_ii)
"$bin/tools/render_spheroid" --planet jupiter --size 640x480 --radius 190 --b0 "$b0" \
  --cm "$cm" --pa "$p" --sun "$sun,$ds" --law minnaert:0.9,0.85,0.8 --blur 1.2 --noise 0.002 \
  "$work/$frame"
cd "$work"
echo "\$ velmora_map --planet jupiter --photometry none $frame map_none.png"
"$bin/velmora_map/velmora_map" --planet jupiter --depth 8 --photometry none "$frame" map_none.png
echo "\$ velmora_map --planet jupiter $frame map.png"
"$bin/velmora_map/velmora_map" --planet jupiter --depth 8 "$frame" map.png
cd "$OLDPWD"
pngtopnm "$work/$frame" | pnmdepth 255 | pnmtopng -compression 9 > docs/photometry_frame.png
pngtopnm "$work/map_none.png" | pnmtopng -compression 9 > docs/photometry_map_none.png
pngtopnm "$work/map.png" | pnmtopng -compression 9 > docs/photometry_map.png
echo "docs/photometry_frame.png, docs/photometry_map_none.png and docs/photometry_map.png written"
