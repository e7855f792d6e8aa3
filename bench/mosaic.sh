#!/usr/bin/env bash
# The mosaic benchmark: twelve 3600 x 1800 maps (GPP 0.1) made from rendered
# frames around the globe, combined by velmora_mosaic, next to the floor of
# decoding the twelve maps and encoding the result (mosaic_floor). Prints
# the table with wall time, peak memory and the memory the program may take:
# the output raster, two decoded input maps and a weight plane.
#
#   bash bench/mosaic.sh [BUILD_DIR]      (default build-bench)
#
# VELMORA_BENCH_RUNS (default 5) sets the runs per case. Exits 1 when a case
# is past its target ratio (after printing everything).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${VELMORA_BENCH_RUNS:-5}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target velmora_mosaic mosaic_maps mosaic_floor bench_run >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora_mosaic_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
run="$build/bench/bench_run"
mosaic="$build/velmora_mosaic/velmora_mosaic"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-28s %9s %9s %7s %5s %8s %10s\n' case "wall ms" "floor ms" ratio max "peak MB" "budget MB"
past=()
# bench_case NAME DEPTH RATIO_MAX OPTIONS...
bench_case() {
  local name=$1 depth=$2 ratio_max=$3
  shift 3
  local dir="$work/d$depth"
  if [ ! -d "$dir" ]; then
    mkdir -p "$dir"
    "$build/bench/mosaic_maps" "$dir" 12 0.1 "$depth"
  fi
  local maps=()
  for k in $(seq 0 11); do maps+=("$dir/map$k.png"); done
  local walls=() floors=() peak=0
  for ((k = 0; k < runs; k++)); do
    read -r w rss < <("$run" "$mosaic" "$@" "$work/out.png" "${maps[@]}")
    walls+=("$w")
    [ "$rss" -gt "$peak" ] && peak=$rss
    floors+=("$("$build/bench/mosaic_floor" "$work/out.png" "${maps[@]}")")
  done
  local wall floor
  wall=$(printf '%s\n' "${walls[@]}" | median)
  floor=$(printf '%s\n' "${floors[@]}" | median)
  # Output RGBA raster, two input maps as held (RGB at their depth and the
  # mask) and a weight plane of floats.
  local px=$((3600 * 1800)) bytes=$((depth / 8))
  local budget=$((px * 4 * bytes + 2 * px * (3 * bytes + 1) + px * 4))
  awk -v c="$name" -v w="$wall" -v f="$floor" -v x="$ratio_max" -v m="$peak" -v b="$budget" 'BEGIN {
    slow = (w / f > x); big = (m * 1024 > b * 1.1 + 10e6)
    mark = slow ? (big ? "  PAST TARGET (time, memory)" : "  PAST TARGET (time)") \
                : (big ? "  PAST TARGET (memory)" : "")
    printf "%-28s %9.1f %9.1f %7.2f %5.1f %8.1f %10.1f%s\n", c, w * 1e3, f * 1e3, w / f, x,
      m * 1024 / 1e6, b / 1e6, mark
    exit (slow || big) }' || past+=("$name")
}

bench_case "12 maps, 8-bit, mean" 8 2
bench_case "12 maps, 8-bit, best" 8 2 --mode best
bench_case "12 maps, 8-bit, --balance" 8 1 --balance
bench_case "12 maps, 16-bit, mean" 16 2
bench_case "12 maps, 8-bit, mean, 1 thread" 8 2 --threads 1
echo "wall, floor: medians of $runs runs (floor: the twelve maps decoded one after the other"
echo "and the result encoded as PNG with libpng on one thread); max: the ratio aimed at; peak:"
echo "largest resident set, past the target above the budget + 10 % + 10 MB;"
echo "budget: the output RGBA raster + two input maps as held (RGB at their depth + 1 byte"
echo "mask a pixel) + one weight plane (4 bytes a pixel). The program keeps no weight plane (the"
echo "weights are computed row by row where they are used); beside one input map (decoded on"
echo "every core) it holds the mosaic being built (mean: RGB at 16 bits and a float weight sum,"
echo "10 bytes a pixel; best: 12) and one byte a pixel of distances for the feathering."

if [ "${#past[@]}" -gt 0 ]; then
  echo
  echo "Past the target ratio (wall / floor above max):"
  printf '  %s\n' "${past[@]}"
  exit 1
fi
