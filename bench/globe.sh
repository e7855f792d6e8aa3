#!/usr/bin/env bash
# The globe benchmark: a 1200 x 1200 globe drawn from a 3600 x 1800 16-bit
# map (GPP 0.1, the renderer's banded planet) next to the floor of decoding
# the map and encoding the picture (globe_floor), and a 36-frame animation
# next to 36 times the one picture.
#
#   bash bench/globe.sh [BUILD_DIR]      (default build-bench)
#
# VELMORA_BENCH_RUNS (default 5) sets the runs per case. Exits 1 when a case
# is past its target ratio (after printing everything).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${VELMORA_BENCH_RUNS:-5}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON -DVELMORA_TESTS=OFF >/dev/null
if ! cmake --build "$build" --target help | grep -w globe_floor >/dev/null; then
  echo "velmora_globe skipped: it is not built without ERFA (apt-get install liberfa-dev)."
  exit 0
fi
cmake --build "$build" -j4 --target velmora_globe globe_floor bench_run >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora_globe_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
run="$build/bench/bench_run"
globe="$build/velmora_globe/velmora_globe"
map="$work/map.png"
"$build/bench/globe_floor" scene "$map"
view=(--cm 30 --b0 10 --pa 15 --radius 545 --size 1200x1200)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-34s %9s %11s %7s %5s %8s\n' case "wall ms" "against ms" ratio max "peak MB"
past=()
# row NAME WALL AGAINST MAX PEAK_KB: one line of the table.
row() {
  awk -v c="$1" -v w="$2" -v f="$3" -v x="$4" -v m="$5" 'BEGIN {
    over = (x > 0 && w / f > x)
    printf "%-34s %9.1f %11.1f %7.2f %5s %8.1f%s\n", c, w * 1e3, f * 1e3, w / f,
      (x > 0) ? x : "-", m * 1024 / 1e6, over ? "  PAST TARGET" : ""
    exit over }' || past+=("$1")
}

declare -A picture
for threads in 0 1; do
  walls=() floors=() peak=0
  for ((k = 0; k < runs; k++)); do
    read -r w rss < <("$run" "$globe" "${view[@]}" --threads "$threads" "$work/globe.png" "$map")
    walls+=("$w")
    [ "$rss" -gt "$peak" ] && peak=$rss
    floors+=("$("$build/bench/globe_floor" floor "$map" "$work/globe.png")")
  done
  wall=$(printf '%s\n' "${walls[@]}" | median)
  floor=$(printf '%s\n' "${floors[@]}" | median)
  picture[$threads]=$wall
  if [ "$threads" = 0 ]; then
    row "1200x1200 from 3600x1800/16, $(nproc) thr" "$wall" "$floor" 1.5 "$peak"
  else
    row "1200x1200 from 3600x1800/16, 1 thr" "$wall" "$floor" 0 "$peak"
  fi
done

walls=() peak=0
for ((k = 0; k < runs; k++)); do
  read -r w rss < <("$run" "$globe" "${view[@]}" --frames 36 "$work/turn_%02d.png" "$map")
  walls+=("$w")
  [ "$rss" -gt "$peak" ] && peak=$rss
done
wall=$(printf '%s\n' "${walls[@]}" | median)
row "36 frames, $(nproc) thr" "$wall" "$(awk -v p="${picture[0]}" 'BEGIN { print 36 * p }')" 1 "$peak"

echo "wall: medians of $runs runs; against: the floor (globe_floor: the map decoded as the"
echo "program reads it, and a 16-bit RGBA PNG of the picture's size and samples encoded with"
echo "libpng on one thread and flushed to the disk, timed inside one process), and for the"
echo "animation 36 times the one picture's wall; max: the ratio aimed at; peak: largest"
echo "resident set of the runs."

if [ "${#past[@]}" -gt 0 ]; then
  echo
  echo "Past the target ratio:"
  printf '  %s\n' "${past[@]}"
  exit 1
fi
