#!/usr/bin/env bash
# The README's derotation example: twelve frames of Jupiter over 20 minutes
# from the true-spheroid renderer, each with the geometry of its time
# (velmora_ephem), its disk wandering, seeing blur and heavy noise, named by
# their times; derotated by velmora_derotate to the middle of the sequence.
# Writes docs/derotate_frame.png (the reference frame) and docs/derotate.png.
# Needs netpbm (pngtopnm, pnmdepth, pnmtopng) and a build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=()
for k in $(seq 0 11); do
  # Every 20/11 minutes, to the tenth of a minute the file name holds.
  tenths=$(( (k * 200 + 5) / 11 ))
  minute=$(( tenths / 10 )) tenth=$(( tenths % 10 ))
  time=$(printf '2026-01-10T03:%02d:%02d' "$minute" $(( tenth * 6 )))
  name=$(printf '2026-01-10-03%02d_%d.tif' "$minute" "$tenth")
  eph=$("$bin/velmora_ephem/velmora_ephem" --json jupiter "$time")
  value() { grep -o "\"$1\": [^,}]*" <<<"$eph" | head -1 | cut -d' ' -f2; }
  cm=$(value cm_system_ii) b0=$(value b0) p=$(value p) ds=$(value ds) sun=$(value subsolar_lon_system_ii)
  x=$(( 240 + (k * 37) % 23 - 11 )) y=$(( 200 + (k * 53) % 19 - 9 ))
  "$bin/tools/render_spheroid" --size 480x400 --centre "$x,$y" --radius 170 \
    --b0 "$b0" --cm "$cm" --pa "$p" --sun "$sun,$ds" --law minnaert:0.6 --blur 1.5 \
    --noise 0.05 --seed $((k + 1)) "$work/$name" >/dev/null
  frames+=("$work/$name")
done
"$bin/velmora_derotate/velmora_derotate" --planet jupiter --json "$work/derotated.png" "${frames[@]}" \
  >"$work/run.json"
reference=$(grep -o '"reference": [0-9]*' "$work/run.json" | cut -d' ' -f2)
tifftopnm "${frames[$((reference - 1))]}" 2>/dev/null | pnmdepth 255 | pnmtopng -compression 9 \
  > docs/derotate_frame.png
pngtopnm "$work/derotated.png" | pnmdepth 255 | pnmtopng -compression 9 > docs/derotate.png
echo "docs/derotate_frame.png (frame $reference) and docs/derotate.png written"
