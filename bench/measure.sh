#!/usr/bin/env bash
# velmora_measure's benchmark: the backplanes of a 4000 x 3000 16-bit TIFF
# frame of Jupiter (map_floor's scene, its time in its name), next to the
# floor of decoding the frame and writing the six float planes as FITS
# (measure_floor). Prints wall time, peak memory and the memory the run
# needs at the least: the frame as decoded and the FITS file assembled in
# memory.
#
#   bash bench/measure.sh [BUILD_DIR]      (default build-bench)
#
# VELMORA_BENCH_RUNS (default 5) sets the runs per case. Exits 1 when a case
# is past its target ratio (after printing everything).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${VELMORA_BENCH_RUNS:-5}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON -DVELMORA_TESTS=OFF >/dev/null
if ! cmake --build "$build" --target help | grep -w measure_floor >/dev/null; then
  echo "velmora_measure skipped: it is not built without ERFA (apt-get install liberfa-dev)."
  exit 0
fi
cmake --build "$build" -j4 --target velmora_measure map_floor measure_floor bench_run >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora_measure_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
run="$build/bench/bench_run"
measure="$build/velmora_measure/velmora_measure"
tif="$work/2026-12-24-0312_4.tif"
"$build/bench/map_floor" scene "$tif"
# The scene's disk, for the cases that give it.
disk="2000.3,1500.6,1400,1309.42"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-30s %9s %9s %7s %5s %8s %10s\n' case "wall ms" "floor ms" ratio max "peak MB" "budget MB"
past=()
# bench_case NAME RATIO_MAX (0: shown, no target) OPTIONS...
bench_case() {
  local name=$1 ratio_max=$2
  shift 2
  local walls=() floors=() peak=0
  for ((k = 0; k < runs; k++)); do
    rm -f "$work/planes.fits"
    read -r w rss < <("$run" "$measure" --planet jupiter "$@" --backplanes "$work/planes.fits" "$tif")
    walls+=("$w")
    [ "$rss" -gt "$peak" ] && peak=$rss
    [ -s "$work/planes.fits" ] || { echo "$name: no backplanes written" >&2; exit 1; }
    floors+=("$("$build/bench/measure_floor" "$tif" "$work/floor.fits")")
  done
  local wall floor
  wall=$(printf '%s\n' "${walls[@]}" | median)
  floor=$(printf '%s\n' "${floors[@]}" | median)
  # The frame (3 16-bit samples a pixel) and the FITS file (6 floats a pixel).
  local px=$((4000 * 3000))
  local budget=$((px * 6 + px * 24))
  awk -v c="$name" -v w="$wall" -v f="$floor" -v x="$ratio_max" -v m="$peak" -v b="$budget" 'BEGIN {
    over = (x > 0 && w / f > x)
    printf "%-30s %9.1f %9.1f %7.2f %5s %8.1f %10.1f%s\n", c, w * 1e3, f * 1e3, w / f,
      (x > 0) ? x : "-", m * 1024 / 1e6, b / 1e6, over ? "  PAST TARGET" : ""
    exit over }' || past+=("$name")
}

bench_case "fitted disk, $(nproc) threads" 1.5
bench_case "given disk, $(nproc) threads" 1.5 --disk "$disk"
bench_case "given disk, 1 thread" 0 --disk "$disk" --threads 1
echo "wall, floor: medians of $runs runs (floor: the TIFF decoded into a frame and six float"
echo "planes of its size written as FITS by the library's writer, timed inside one process);"
echo "max: the ratio aimed at; peak: largest resident set; budget: the decoded frame (6 bytes"
echo "a pixel) and the FITS file assembled in memory (24 bytes a pixel)."

if [ "${#past[@]}" -gt 0 ]; then
  echo
  echo "Past the target ratio (wall / floor above max):"
  printf '  %s\n' "${past[@]}"
  exit 1
fi
