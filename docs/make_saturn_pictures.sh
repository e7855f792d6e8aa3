#!/usr/bin/env bash
# The README's Saturn example: a frame of the true-spheroid renderer with the
# geometry of its time (velmora_ephem) and Minnaert limb darkening (k 0.9,
# 0.85, 0.8), mapped by velmora_map with its rings and their shadow left out
# and the law fitted and divided out. Writes docs/saturn.png and
# docs/saturn_map.png and prints what velmora_map says.
# Needs netpbm (pngtopnm, pnmscale, pnmtopng) and a build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
time=2027-10-15T22:00:00
frame="$work/2027-10-15-2200_0-saturn.png"
eph=$("$bin/velmora_ephem/velmora_ephem" --json saturn "$time" 2>/dev/null)
value() { grep -o "\"$1\": [^,}]*" <<<"$eph" | head -1 | cut -d' ' -f2; }
cm=$(value cm) b0=$(value b0) p=$(value p) ds=$(value ds) sun=$(value subsolar_lon)
"$bin/tools/render_spheroid" --planet saturn --rings --size 800x420 --radius 150 \
  --b0 "$b0" --cm "$cm" --pa "$p" --sun "$sun,$ds" --law minnaert:0.9,0.85,0.8 --blur 1.2 --noise 0.002 "$frame"
(cd "$work" && "$OLDPWD/$bin/velmora_map/velmora_map" --planet saturn --depth 8 \
  2027-10-15-2200_0-saturn.png saturn_map.png 2>/dev/null)
pngtopnm "$frame" | pnmdepth 255 | pnmtopng -compression 9 > docs/saturn.png
pngtopnm "$work/saturn_map.png" | pnmtopng -compression 9 > docs/saturn_map.png
echo "docs/saturn.png and docs/saturn_map.png written"
