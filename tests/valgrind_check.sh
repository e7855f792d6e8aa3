#!/usr/bin/env bash
# Runs each mapping program (and velmora_fit) once on a rendered disk and once into a full
# device under valgrind, then velmora on a small file of every image format:
# no leak, no invalid access, on success and failure.
# Usage: tests/valgrind_check.sh BUILD_DIR   (a build without sanitizers)
set -euo pipefail
build=${1:?usage: valgrind_check.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/tools/render_disk" --out "$work/disk.ppm" --size 160x120 --centre 80,60 --radius 45 \
  --posangle 6 --cm 40 --b0 10 >/dev/null

full="$work/full"
mknod "$full" c 1 7 2>/dev/null || full=/dev/full

vg=(valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=all
    --suppressions="$(dirname "$0")/valgrind.supp"
    --errors-for-leak-kinds=definite,indirect,possible)
status=0
check() {  # check WANT_STATUS PROGRAM ARGS...
  local want=$1; shift
  local rc=0
  "${vg[@]}" --log-file="$work/vg.log" "$@" >"$work/out" 2>"$work/err" || rc=$?
  if [ "$rc" -ne "$want" ] || [ -s "$work/vg.log" ]; then
    echo "FAIL (exit $rc, want $want): $*"; cat "$work/vg.log" "$work/err"; status=1
  else
    local said; said=$(cat "$work/err"); [ -n "$said" ] || said=$(tail -n1 "$work/out")
    echo "valgrind clean, exit $rc: $(basename "$1"): $said"
  fi
}

for map in "$work/map.ppm" "$full"; do
  want=0; [ "$map" = "$full" ] && want=1
  check $want "$build/velmora/velmora" "$work/disk.ppm" "$map" 40 10 125 60 35 60 30 80 2 0.5
  check $want "$build/velmora_phase/velmora_phase" "$work/disk.ppm" "$map" 40 10 80 15 80 105 30 80 2 0.5
  check $want "$build/velmora_phase_polar/velmora_phase_polar" "$work/disk.ppm" "$map" \
    40 10 80 15 80 105 30 N 10 80 2 0.5
done
# The mosaic of the last equatorial map with itself, and into the full device.
"$build/velmora/velmora" "$work/disk.ppm" "$work/map.ppm" 40 10 125 60 35 60 30 80 2 0.5 >/dev/null
ln -s "$full" "$work/full.png"
check 0 "$build/velmora_mosaic/velmora_mosaic" --balance --sources "$work/sources.png" \
  "$work/mosaic.png" "$work/map.ppm:40:10" "$work/map.ppm:40:10"
check 1 "$build/velmora_mosaic/velmora_mosaic" "$work/full.png" "$work/map.ppm:40:10"

# The image reader on a small file of each other format, whole and cut in
# half: too small to map (or damaged), so exit 1, and nothing leaks on the
# way out of the codec libraries.
for image in "$(dirname "$0")"/fuzz/corpus_formats/*/*; do
  cp "$image" "$work/whole"
  head -c $(($(stat -c %s "$image") / 2)) "$image" >"$work/half"
  for part in whole half; do
    check 1 "$build/velmora/velmora" "$work/$part" "$work/map.ppm" 40 10 3 1 0 1 1 80 2 0.5
  done
done

# velmora_map (built with ERFA): a map with its record and sidecar written together, the same
# skipped as finished, and into the full device.
vmap="$build/velmora_map/velmora_map"
if [ -x "$vmap" ]; then
  check 0 "$vmap" --cm 40 --b0 10 --pa 6 --sun 60,10 --gpp 2 "$work/disk.ppm" "$work/vmap.png"
  check 0 "$vmap" --json --skip-existing --cm 40 --b0 10 --pa 6 --gpp 2 "$work/disk.ppm" \
    "$work/vmap.png"
  check 1 "$vmap" --cm 40 --b0 10 --pa 6 --gpp 2 "$work/disk.ppm" "$work/full.png"
fi

# velmora_measure (built with ERFA): points and backplanes, and the planes into the full device.
measure="$build/velmora_measure/velmora_measure"
if [ -x "$measure" ]; then
  ln -s "$full" "$work/full.fits"
  check 0 "$measure" --json --cm 40 --b0 10 --pa 6 --sun 60,2 --backplanes "$work/planes.fits" \
    "$work/disk.ppm" 80,60 1,1
  check 1 "$measure" --cm 40 --b0 10 --backplanes "$work/full.fits" "$work/disk.ppm"
fi

# velmora_globe (built with ERFA): two frames of the map with a grid and the Sun, and a picture
# into the full device.
globe="$build/velmora_globe/velmora_globe"
if [ -x "$globe" ]; then
  check 0 "$globe" --cm 40 --b0 10 --pa 6 --grid 30 --sun 60,2 --radius 40 --frames 2 \
    "$work/globe_%d.png" "$work/map.ppm"
  check 1 "$globe" --cm 40 --b0 10 --radius 40 "$work/full.png" "$work/map.ppm"
fi

# velmora_derotate (built with ERFA): two frames of the true spheroid three
# minutes apart into a PNG, and into the full device.
derotate="$build/velmora_derotate/velmora_derotate"
if [ -x "$derotate" ]; then
  spheroid="$build/tools/render_spheroid"
  "$spheroid" --size 160x120 --radius 45 --cm 111.4 --b0 -1.4 --pa 10 --supersample 1 \
    "$work/2026-01-10-0300_0.png" >/dev/null
  "$spheroid" --size 160x120 --centre 81.5,60 --radius 45 --cm 113.2 --b0 -1.4 --pa 10 \
    --supersample 1 "$work/2026-01-10-0303_0.png" >/dev/null
  check 0 "$derotate" --planet jupiter --balance "$work/derotated.png" "$work"/2026-01-10-030*.png
  check 1 "$derotate" --planet jupiter "$work/full.png" "$work"/2026-01-10-030*.png
fi

# velmora_fit on the rendered disk and on a missing file.
check 0 "$build/velmora_fit/velmora_fit" --json "$work/disk.ppm"
check 1 "$build/velmora_fit/velmora_fit" "$work/missing.ppm"
exit $status
