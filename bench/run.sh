#!/usr/bin/env bash
# The benchmark: builds the programs in Release, renders the scenes with
# render_disk, runs every case several times next to its floors (the I/O of
# its files, or decoding and encoding them with the codec libraries on one
# thread; and touching its rasters) and prints the table, then the fit, the
# mosaic, the image reader against the codec libraries and the
# micro-benchmarks of the single steps. Exits 1 when a case is past a target,
# its ratio or its memory (after printing everything).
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
targets="velmora velmora_phase velmora_phase_polar render_disk bench_run io_floor touch_floor read_formats fit_bench"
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

printf '%-20s %-33s %8s %8s %6s %5s %8s %8s %8s\n' program case "wall ms" "floor ms" ratio max \
  "touch ms" "peak MB" "max MB"
# report PROGRAM CASE WALL FLOOR MAX TOUCH PEAK_KB RASTER_BYTES: one line of the table, seconds in;
# PAST TARGET when wall / floor is above MAX (- aims at none) or the peak resident set above the
# rasters + 10 % + 10 MB. Exits 1 then.
report() {
  awk -v p="$1" -v c="$2" -v w="$3" -v f="$4" -v x="$5" -v t="$6" -v m="$7" -v r="$8" 'BEGIN {
    ratio = w / f; peak = m * 1024 / 1e6; most = r * 1.1 / 1e6 + 10
    slow = (x != "-" && ratio > x); big = (peak > most)
    mark = slow ? (big ? "  PAST TARGET (time, memory)" : "  PAST TARGET (time)") \
                : (big ? "  PAST TARGET (memory)" : "")
    printf "%-20s %-33s %8.1f %8.1f %6.2f %5s %8.1f %8.1f %8.1f%s\n", p, c, w * 1e3, f * 1e3,
      ratio, x, t * 1e3, peak, most, mark
    exit (slow || big) }'
}
median_of() { printf '%s\n' "$@" | median; }
frame_bytes=$((3 * 4000 * 3000))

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
  local walls=() floors=() touches=() peak=0
  for ((k = 0; k < runs; k++)); do
    rm -f "$map"
    read -r f _ < <("$run" "$bin/bench/io_floor" "$image" "$map" "$map_bytes")
    floors+=("$f")
    rm -f "$map"
    read -r w rss < <("$run" "$exe" "$image" "$map" "$@")
    walls+=("$w")
    [ "$rss" -gt "$peak" ] && peak=$rss
    [ "$(stat -c %s "$map")" -eq "$map_bytes" ] || { echo "$program $name: wrong map size" >&2; exit 1; }
    read -r t _ < <("$bin/bench/touch_floor" "$frame_bytes" $((3 * mw * mh)))
    touches+=("$t")
  done
  report "$program" "$name" "$(median_of "${walls[@]}")" "$(median_of "${floors[@]}")" \
    "$ratio_max" "$(median_of "${touches[@]}")" "$peak" $((frame_bytes + 3 * mw * mh)) ||
    past+=("$program, $name")
}
past=()

bench_case velmora "full disk, GPP 0.1" 2 "$work/full.ppm" 3600 1800 \
  120 -8 ${limb[full_east]} ${limb[full_west]} 30 80 0.1 0.5
bench_case velmora "full disk, GPP 0.05" 2 "$work/full.ppm" 7200 3600 \
  120 -8 ${limb[full_east]} ${limb[full_west]} 30 80 0.05 0.5
bench_case velmora_phase "gibbous, GPP 0.1" 2 "$work/gibbous.ppm" 3600 1800 \
  120 -8 ${limb[gibbous_north]} ${limb[gibbous_south]} 30 80 0.1 0.5
bench_case velmora_phase "gibbous, GPP 0.05" 2 "$work/gibbous.ppm" 7200 3600 \
  120 -8 ${limb[gibbous_north]} ${limb[gibbous_south]} 30 80 0.05 0.5
bench_case velmora_phase_polar "gibbous, N, MIN_BETA 0" 3 "$work/gibbous.ppm" 1800 1800 \
  120 -8 ${limb[gibbous_north]} ${limb[gibbous_south]} 30 N 0 80 0.1 0.5
bench_case velmora_phase_polar "gibbous, S, MIN_BETA 0" 3 "$work/gibbous.ppm" 1800 1800 \
  120 -8 ${limb[gibbous_north]} ${limb[gibbous_south]} 30 S 0 80 0.1 0.5
if [ "$mapper" = 1 ]; then
  # velmora_map, a 16-bit TIFF to a 16-bit PNG at GPP 0.1, the disk fitted, the geometry
  # from the time in the file name. Floor: decoding the TIFF and encoding a PNG of the
  # map's size and samples with libpng on one thread (map_floor); rasters: the 16-bit
  # frame and the 16-bit RGBA map.
  tif="$work/2026-12-24-0312_4.tif"
  "$bin/bench/map_floor" scene "$tif"
  # The default photometry (Minnaert's law fitted, the Sun known from the time) and the
  # classic law alone (--photometry none), on every core and on one thread.
  for variant in "0 default" "0 none" "1 none"; do
    read -r threads photometry <<<"$variant"
    walls=() floors=() touches=() peak=0
    for ((k = 0; k < runs; k++)); do
      rm -f "$work/map.png"
      read -r w rss < <("$run" "$bin/velmora_map/velmora_map" --planet jupiter --gpp 0.1 \
        --threads "$threads" $([ "$photometry" = none ] && echo --photometry none) "$tif" \
        "$work/map.png")
      walls+=("$w")
      [ "$rss" -gt "$peak" ] && peak=$rss
      floors+=("$("$bin/bench/map_floor" floor "$tif" "$work/map.png")")
      read -r t _ < <("$bin/bench/touch_floor" $((2 * frame_bytes)) $((8 * 3600 * 1800)))
      touches+=("$t")
    done
    # One thread a core aims at 0.4; one thread is shown beside it.
    label="TIFF16 -> PNG16, $([ "$threads" = 0 ] && echo "$(nproc) thr" || echo "1 thr")"
    [ "$photometry" = none ] && label="$label, no phot."
    report velmora_map "$label" "$(median_of "${walls[@]}")" "$(median_of "${floors[@]}")" \
      "$([ "$threads" = 0 ] && echo 0.4 || echo -)" "$(median_of "${touches[@]}")" "$peak" \
      $((2 * frame_bytes + 8 * 3600 * 1800)) || past+=("velmora_map, $label")
  done
  # velmora_map, the 8-bit full disk (PPM) to an 8-bit PPM at GPP 0.1, CM and B0 given.
  # Floor: the I/O floor of the classic programs; rasters: the 8-bit frame and map.
  walls=() floors=() touches=() peak=0
  for ((k = 0; k < runs; k++)); do
    rm -f "$work/map.ppm"
    read -r w rss < <("$run" "$bin/velmora_map/velmora_map" --cm 120 --b0 -8 --gpp 0.1 \
      "$work/full.ppm" "$work/map.ppm")
    walls+=("$w")
    [ "$rss" -gt "$peak" ] && peak=$rss
    map_bytes=$(stat -c %s "$work/map.ppm")
    rm -f "$work/map.ppm"
    read -r f _ < <("$run" "$bin/bench/io_floor" "$work/full.ppm" "$work/map.ppm" "$map_bytes")
    floors+=("$f")
    read -r t _ < <("$bin/bench/touch_floor" "$frame_bytes" $((3 * 3600 * 1800)))
    touches+=("$t")
  done
  report velmora_map "PPM8 -> PPM8, $(nproc) thr" "$(median_of "${walls[@]}")" \
    "$(median_of "${floors[@]}")" 2 "$(median_of "${touches[@]}")" "$peak" \
    $((frame_bytes + 3 * 3600 * 1800)) || past+=("velmora_map, PPM8 -> PPM8")
fi
echo "wall, floor: medians of $runs runs, each run next to its floors. floor: the classic cases"
echo "and PPM8 the I/O floor (io_floor: the image read once to its end, a file of the map's size"
echo "written and flushed to the disk); PNG16 decoding the TIFF and encoding the map with libpng"
echo "on one thread (map_floor). max: the ratio aimed at. touch: the rasters' bytes, fresh memory"
echo "written once and the frame read once, on every core (touch_floor). peak: the largest resident"
echo "set of the runs; max MB: the rasters (frame and map as the case holds them) + 10 % + 10 MB."
[ "$mapper" = 1 ] || echo "velmora_map skipped: it is not built without ERFA (apt-get install liberfa-dev)."

echo
echo "The disk fit (velmora_fit's library) against reading its 4000 x 3000 frame:"
"$bin/bench/fit_bench" "$work" "$runs" || past+=("velmora_fit: the fit costs more than the read")

echo
echo "velmora_mosaic, twelve maps against decoding them and encoding the result (bench/mosaic.sh):"
bash bench/mosaic.sh "$build" || past+=("velmora_mosaic")

echo
echo "velmora_globe, a 1200 x 1200 globe and a 36-frame turn of a 3600 x 1800 map (bench/globe.sh):"
bash bench/globe.sh "$build" || past+=("velmora_globe")

echo
echo "velmora_measure, the backplanes of a 4000 x 3000 frame against decoding it and writing the planes (bench/measure.sh):"
bash bench/measure.sh "$build" || past+=("velmora_measure")

echo
echo "velmora_derotate, twelve 4000 x 3000 frames against decoding them and encoding the result (bench/derotate.sh):"
bash bench/derotate.sh "$build" || past+=("velmora_derotate")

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
  echo "Past the target (wall / floor above max, or the peak above max MB):"
  printf '  %s\n' "${past[@]}"
  exit 1
fi
