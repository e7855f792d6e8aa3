#!/usr/bin/env bash
# velmora_derotate's benchmark: twelve 4000 x 3000 16-bit TIFF frames of
# Jupiter over 20 minutes (derotate_bench scene: the test scenes' sequence
# at full size, radius 1400 px, times in the names) derotated into a 16-bit
# PNG, next to the floor of decoding the twelve frames one after the other
# and encoding the result with libpng on one thread (derotate_bench floor).
# Prints wall time, peak memory and the memory the run may take.
#
#   bash bench/derotate.sh [BUILD_DIR]      (default build-bench)
#
# VELMORA_BENCH_RUNS (default 5) sets the runs per case. Exits 1 when a case
# is past its target ratio (after printing everything).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${VELMORA_BENCH_RUNS:-5}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON -DVELMORA_TESTS=OFF >/dev/null
if ! cmake --build "$build" --target help | grep -w derotate_bench >/dev/null; then
  echo "velmora_derotate skipped: it is not built without ERFA (apt-get install liberfa-dev)."
  exit 0
fi
cmake --build "$build" -j4 --target velmora_derotate derotate_bench bench_run >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora_derotate_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
run="$build/bench/bench_run"
derotate="$build/velmora_derotate/velmora_derotate"
mapfile -t frames < <("$build/bench/derotate_bench" scene "$work")

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-34s %9s %9s %7s %5s %8s %10s\n' case "wall ms" "floor ms" ratio max "peak MB" "budget MB"
past=()
# bench_case NAME RATIO_MAX (0: shown, no target) OUTFILE OPTIONS...
bench_case() {
  local name=$1 ratio_max=$2 out=$work/$3
  shift 3
  local walls=() floors=() peak=0
  for ((k = 0; k < runs; k++)); do
    rm -f "$out"
    read -r w rss < <("$run" "$derotate" --planet jupiter "$@" "$out" "${frames[@]}")
    walls+=("$w")
    [ "$rss" -gt "$peak" ] && peak=$rss
    [ -s "$out" ] || { echo "$name: no output written" >&2; exit 1; }
    [ -s "$work/out.png" ] || "$derotate" --planet jupiter "$work/out.png" "${frames[@]}" >/dev/null
    floors+=("$("$build/bench/derotate_bench" floor "$work/out.png" "${frames[@]}")")
  done
  local wall floor
  wall=$(printf '%s\n' "${walls[@]}" | median)
  floor=$(printf '%s\n' "${floors[@]}" | median)
  # Two decoded frames (6 bytes a pixel each), the output being built
  # (16-bit RGB and a float weight: 10), one frame carried onto the output
  # (16-bit RGB, its data byte and its float emission cosine: 11), the
  # open-disk mask and the feathering distances (2), and the output's
  # samples as written (6).
  local px=$((4000 * 3000))
  local budget=$((px * (12 + 10 + 11 + 2 + 6)))
  awk -v c="$name" -v w="$wall" -v f="$floor" -v x="$ratio_max" -v m="$peak" -v b="$budget" 'BEGIN {
    over = (x > 0 && w / f > x)
    printf "%-34s %9.1f %9.1f %7.2f %5s %8.1f %10.1f%s\n", c, w * 1e3, f * 1e3, w / f,
      (x > 0) ? x : "-", m * 1024 / 1e6, b / 1e6, over ? "  PAST TARGET" : ""
    exit over }' || past+=("$name")
}

bench_case "12 frames to PNG, $(nproc) threads" 2 out.png
bench_case "12 frames to TIFF, $(nproc) threads" 0 out.tif
bench_case "12 frames, --balance (read twice)" 0 out.png --balance
bench_case "12 frames to PNG, 1 thread" 0 out.png --threads 1
echo "wall, floor: medians of $runs runs (floor: the twelve frames decoded one after the other"
echo "and the 16-bit PNG output encoded by libpng on one thread, in one process); max: the"
echo "ratio aimed at; peak: largest resident set; budget: the planes the run holds, two decoded"
echo "frames, the output being built (16-bit RGB + a float weight), one frame carried onto the"
echo "output's grid (16-bit RGB, a data byte, its emission cosine), two byte planes (the open"
echo "disk, the feathering) and the output's samples as written; the codecs' buffers and the"
echo "PNG writer's bands come on top."

if [ "${#past[@]}" -gt 0 ]; then
  echo
  echo "Past the target ratio (wall / floor above max):"
  printf '  %s\n' "${past[@]}"
  exit 1
fi
