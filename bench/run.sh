#!/usr/bin/env bash
# The benchmark: builds the programs in Release, renders the scenes with
# render_disk, runs every case several times next to its I/O floor and prints
# the table, then the image reader against the codec libraries and the
# micro-benchmarks of the single steps. Exits 1 when a
# case's ratio is past the one it aims at (after printing everything).
#
#   bash bench/run.sh [BUILD_DIR]         (default build-bench)
#
# VELMORA_BENCH_RUNS (default 7) sets the runs per case, VELMORA_BENCH_MICRO=0
# skips the micro-benchmarks, TMPDIR picks where scenes and maps are written.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/need_packages.sh demo
build=${1:-build-bench}
runs=${VELMORA_BENCH_RUNS:-7}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON -DVELMORA_TESTS=OFF >/dev/null
targets="velmora velmora_phase velmora_phase_polar render_disk bench_run io_floor read_formats fit_bench"
# velmora_map and its floor exist when ERFA was found.
mapper=0
cmake --build "$build" --target help | grep -w map_floor >/dev/null && mapper=1 &&
  targets="$targets velmora_map map_floor"
# micro_bench exists when Google Benchmark (libbenchmark-dev) was found.
micro=0
cmake --build "$build" --target help | grep micro_bench >/dev/null && micro=1 && targets="$targets micro_bench"
cmake --build "$build" -j4 --target $targets >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
bin=$build
run="$bin/bench/bench_run"

# The scenes: 4000 x 3000, radius 1400 px, CM 120, B0 -8; a full disk and a
# gibbous one lit from the east. render_disk prints the four limb points.
scene="--size 4000x3000 --radius 1400 --cm 120 --b0 -8"
declare -A limb
while read -r name x y; do limb[full_$name]="$x $y"; done \
  < <("$bin/tools/render_disk" --out "$work/full.ppm" $scene)
while read -r name x y; do limb[gibbous_$name]="$x $y"; done \
  < <("$bin/tools/render_disk" --out "$work/gibbous.ppm" $scene --phase 60)

# median of the numbers on standard input
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-20s %-24s %9s %9s %7s %6s %8s %11s %7s\n' program case "wall ms" "floor ms" ratio \
  "max" "peak MB" "img+map MB" "max MB"
# bench_case PROGRAM CASE RATIO_MAX IMAGE MAP_W MAP_H ARGS...: ARGS follow IMGFILE MAPFILE.
bench_case() {
  local program=$1 name=$2 ratio_max=$3 image=$4 mw=$5 mh=$6
  shift 6
  local exe="$bin/$program/$program" map="$work/map.ppm"
  local header="P6
# map image created by Velmora
$mw $mh
255
"
  local map_bytes=$(( ${#header} + 3 * mw * mh ))
  local walls=() floors=() peak=0
  for ((k = 0; k < runs; k++)); do
    rm -f "$map"
    read -r f _ < <("$run" "$bin/bench/io_floor" "$image" "$map" "$map_bytes")
    floors+=("$f")
    rm -f "$map"
    read -r w rss < <("$run" "$exe" "$image" "$map" "$@")
    walls+=("$w")
    [ "$rss" -gt "$peak" ] && peak=$rss
    [ "$(stat -c %s "$map")" -eq "$map_bytes" ] || { echo "$program $name: wrong map size" >&2; exit 1; }
  done
  local wall floor
  wall=$(printf '%s\n' "${walls[@]}" | median)
  floor=$(printf '%s\n' "${floors[@]}" | median)
  local raw=$(( 3 * 4000 * 3000 + 3 * mw * mh ))
  awk -v p="$program" -v c="$name" -v w="$wall" -v f="$floor" -v x="$ratio_max" -v m="$peak" \
    -v r="$raw" 'BEGIN {
    printf "%-20s %-24s %9.1f %9.1f %7.2f %6d %8.1f %11.1f %7.1f%s\n", p, c, w * 1e3, f * 1e3, w / f, x,
      m * 1024 / 1e6, r / 1e6, r / 1e6 + 10, (w / f > x) ? "  PAST TARGET" : ""
    exit (w / f > x) }' || past+=("$program, $name")
}
past=()

bench_case velmora "full disk, GPP 0.1" 4 "$work/full.ppm" 3600 1800 \
  120 -8 ${limb[full_east]} ${limb[full_west]} 30 80 0.1 0.5
bench_case velmora "full disk, GPP 0.05" 4 "$work/full.ppm" 7200 3600 \
  120 -8 ${limb[full_east]} ${limb[full_west]} 30 80 0.05 0.5
bench_case velmora_phase "gibbous, GPP 0.1" 4 "$work/gibbous.ppm" 3600 1800 \
  120 -8 ${limb[gibbous_north]} ${limb[gibbous_south]} 30 80 0.1 0.5
bench_case velmora_phase_polar "gibbous, N, MIN_BETA 0" 12 "$work/gibbous.ppm" 1800 1800 \
  120 -8 ${limb[gibbous_north]} ${limb[gibbous_south]} 30 N 0 80 0.1 0.5
bench_case velmora_phase_polar "gibbous, S, MIN_BETA 0" 12 "$work/gibbous.ppm" 1800 1800 \
  120 -8 ${limb[gibbous_north]} ${limb[gibbous_south]} 30 S 0 80 0.1 0.5
# velmora_map: a 16-bit TIFF to a 16-bit PNG at GPP 0.1, the disk fitted, the
# geometry from the time in the file name; the floor is decoding the TIFF and
# encoding a PNG of the map's size and samples.
if [ "$mapper" = 1 ]; then
  tif="$work/2026-12-24-0312_4.tif"
  "$bin/bench/map_floor" scene "$tif"
  for threads in 1 0; do
    walls=() floors=() peak=0
    for ((k = 0; k < runs; k++)); do
      rm -f "$work/map.png"
      read -r w rss < <("$run" "$bin/velmora_map/velmora_map" --planet jupiter --gpp 0.1 \
        --threads "$threads" "$tif" "$work/map.png")
      walls+=("$w")
      [ "$rss" -gt "$peak" ] && peak=$rss
      floors+=("$("$bin/bench/map_floor" floor "$tif" "$work/map.png")")
    done
    wall=$(printf '%s\n' "${walls[@]}" | median)
    floor=$(printf '%s\n' "${floors[@]}" | median)
    # The default (one thread a core) aims at 1.5; one thread is shown beside it.
    label="TIFF16 -> PNG16, $([ "$threads" = 0 ] && echo "$(nproc) thr" || echo "1 thread")"
    target=$([ "$threads" = 0 ] && echo 1.5 || echo 0)
    awk -v c="$label" -v w="$wall" -v f="$floor" -v m="$peak" -v x="$target" 'BEGIN {
      over = (x > 0 && w / f > x)
      shown = (x > 0) ? x : "-"
      mark = over ? "  PAST TARGET" : ""
      printf "%-20s %-24s %9.1f %9.1f %7.2f %6s %8.1f %11.1f %7.1f%s\n", "velmora_map", c,
        w * 1e3, f * 1e3, w / f, shown, m * 1024 / 1e6, (72e6 + 52e6) / 1e6,
        (72e6 * 2 + 52e6) / 1e6 + 10, mark
      exit over }' || past+=("velmora_map, $label")
  done
  echo "velmora_map's floor (map_floor): the TIFF decoded into a frame and a 16-bit RGBA PNG of"
  echo "the map's size and samples encoded and flushed to the disk, timed inside one process."
fi
echo "wall, floor: medians of $runs runs, each run next to its floor (io_floor: the image read"
echo "once to its end, a file of the map's size written); max: the ratio aimed at; peak: largest"
echo "resident set of the runs; max MB: image and map rasters plus 10 MB."
[ "$mapper" = 1 ] || echo "velmora_map skipped: it is not built without ERFA (apt-get install liberfa-dev)."

echo
echo "The disk fit (velmora_fit's library) against reading its 4000 x 3000 frame:"
"$bin/bench/fit_bench" "$work" "$runs" || past+=("velmora_fit: the fit costs more than the read")

echo
echo "velmora_mosaic, twelve maps against decoding them and encoding the result (bench/mosaic.sh):"
bash bench/mosaic.sh "$build" || past+=("velmora_mosaic")

echo
if [ "${VELMORA_BENCH_MICRO:-1}" = 0 ]; then
  echo "Micro-benchmarks skipped (VELMORA_BENCH_MICRO=0)."
elif [ "$micro" = 0 ]; then
  echo "Micro-benchmarks skipped: Google Benchmark was not found (apt-get install libbenchmark-dev)."
else
  TMPDIR=$work "$bin/bench/micro_bench" --benchmark_min_time=0.2 2>/dev/null
fi

echo
"$bin/bench/read_formats" "$work" "$runs" || past+=("image reader against the codec library alone")
rm -f "$work"/scene*

if [ "${#past[@]}" -gt 0 ]; then
  echo
  echo "Past the target ratio (wall / floor above max):"
  printf '  %s\n' "${past[@]}"
  exit 1
fi
