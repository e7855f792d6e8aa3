#!/usr/bin/env bash
# Where each program spends its run: perf record on the benchmark's scenes
# (the classic programs, velmora_map to PNG16 and to PPM8, velmora_mosaic
# with --balance, velmora_fit) and the symbols that take the most samples,
# user and kernel, all threads together.
#
#   bash bench/profile.sh [BUILD_DIR]     (default build-bench; bench/run.sh builds it)
#
# VELMORA_PROFILE_TOP (default 12) sets the symbols shown per program. Needs
# perf (linux-perf) and the permission to record (perf_event_paranoid <= 1, or root).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
top=${VELMORA_PROFILE_TOP:-12}
command -v perf >/dev/null || { echo "perf is not installed (apt-get install linux-perf)"; exit 1; }

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target velmora velmora_phase velmora_phase_polar velmora_fit \
  velmora_mosaic render_disk mosaic_maps >/dev/null
mapper=0
cmake --build "$build" --target help | grep -w map_floor >/dev/null && mapper=1 &&
  cmake --build "$build" -j4 --target velmora_map map_floor >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora_profile.XXXXXX")
trap 'rm -rf "$work"' EXIT
bin=$build
scene="--size 4000x3000 --radius 1400 --cm 120 --b0 -8"
declare -A limb
while read -r name x y; do limb[full_$name]="$x $y"; done \
  < <("$bin/tools/render_disk" --out "$work/full.ppm" $scene)
while read -r name x y; do limb[gibbous_$name]="$x $y"; done \
  < <("$bin/tools/render_disk" --out "$work/gibbous.ppm" $scene --phase 60)

# profile NAME COMMAND...: records the run (after one untimed run for the page cache) and
# prints the top symbols by samples.
profile() {
  local name=$1
  shift
  "$@" >/dev/null 2>&1 || true
  perf record -q -F 4999 -g -o "$work/perf.data" -- "$@" >/dev/null 2>&1
  echo "== $name"
  perf report -i "$work/perf.data" --no-children --sort sym --percent-limit 1 --stdio -g none \
    2>/dev/null | grep -E '^ +[0-9]' | head -n "$top"
  echo
}

profile "velmora, full disk, GPP 0.1" "$bin/velmora/velmora" "$work/full.ppm" "$work/map.ppm" \
  120 -8 ${limb[full_east]} ${limb[full_west]} 30 80 0.1 0.5
profile "velmora_phase, gibbous, GPP 0.1" "$bin/velmora_phase/velmora_phase" "$work/gibbous.ppm" \
  "$work/map.ppm" 120 -8 ${limb[gibbous_north]} ${limb[gibbous_south]} 30 80 0.1 0.5
profile "velmora_phase_polar, gibbous, N" "$bin/velmora_phase_polar/velmora_phase_polar" \
  "$work/gibbous.ppm" "$work/map.ppm" 120 -8 ${limb[gibbous_north]} ${limb[gibbous_south]} 30 N 0 \
  80 0.1 0.5
profile "velmora_fit, full disk" "$bin/velmora_fit/velmora_fit" "$work/full.ppm"
if [ "$mapper" = 1 ]; then
  tif="$work/2026-12-24-0312_4.tif"
  "$bin/bench/map_floor" scene "$tif"
  profile "velmora_map, TIFF16 -> PNG16" "$bin/velmora_map/velmora_map" --planet jupiter \
    --gpp 0.1 "$tif" "$work/map.png"
  profile "velmora_map, PPM8 -> PPM8" "$bin/velmora_map/velmora_map" --cm 120 --b0 -8 --gpp 0.1 \
    "$work/full.ppm" "$work/map8.ppm"
fi
mkdir -p "$work/maps"
"$bin/bench/mosaic_maps" "$work/maps" 12 0.1 8
maps=()
for k in $(seq 0 11); do maps+=("$work/maps/map$k.png"); done
profile "velmora_mosaic, 12 maps, --balance" "$bin/velmora_mosaic/velmora_mosaic" --balance \
  "$work/mosaic.png" "${maps[@]}"
