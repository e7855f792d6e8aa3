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
# report PROGRAM CASE WALL FLOOR MAX TOUCH PEAK_KB RASTER_BYTES [WHOSE]: one line of the table,
# seconds in; PAST TARGET when wall / floor is above MAX (- aims at none) or the peak resident set
# above the rasters + 10 % + 10 MB, naming WHOSE costs are in the wall beside the program's own
# (velmora_map: the disk fit's, the photometry's). Exits 1 then.
report() {
  awk -v p="$1" -v c="$2" -v w="$3" -v f="$4" -v x="$5" -v t="$6" -v m="$7" -v r="$8" \
    -v whose="${9:-}" 'BEGIN {
    ratio = w / f; peak = m * 1024 / 1e6; most = r * 1.1 / 1e6 + 10
    slow = (x != "-" && ratio > x); big = (peak > most)
    of = whose != "" ? "; in it " whose : ""
    mark = slow ? (big ? "  PAST TARGET (time, memory" of ")" : "  PAST TARGET (time" of ")") \
                : (big ? "  PAST TARGET (memory" of ")" : "")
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
# map_runs FLOOR THREADS IMAGE MAP ARGS...: velmora_map run $runs times, each run next to
# its floor (png: map_floor, decoding the frame and encoding the map with libpng on one
# thread; ppm: io_floor, the frame read and a file of the map's size written and flushed)
# and the touch floor of TOUCH_FRAME and TOUCH_MAP bytes; sets wall, floor, touch (medians)
# and peak (the largest resident set, KiB).
map_runs() {
  local floor_kind=$1 threads=$2 image=$3 map=$4
  shift 4
  local walls=() floors=() touches=() w rss f t
  peak=0
  for ((k = 0; k < runs; k++)); do
    rm -f "$map"
    read -r w rss < <("$run" "$bin/velmora_map/velmora_map" --threads "$threads" "$@" "$image" "$map")
    walls+=("$w")
    [ "$rss" -gt "$peak" ] && peak=$rss
    if [ "$floor_kind" = png ]; then
      floors+=("$("$bin/bench/map_floor" floor "$image" "$map")")
    else
      local bytes
      bytes=$(stat -c %s "$map")
      rm -f "$map"
      read -r f _ < <("$run" "$bin/bench/io_floor" "$image" "$map" "$bytes")
      floors+=("$f")
    fi
    read -r t _ < <("$bin/bench/touch_floor" "$touch_frame" "$touch_map")
    touches+=("$t")
  done
  wall=$(median_of "${walls[@]}")
  floor=$(median_of "${floors[@]}")
  touch=$(median_of "${touches[@]}")
}
# The disk velmora_map fits to IMAGE with ARGS, as --disk takes it (every digit kept:
# the same map as fitted).
fitted_disk() {
  local image=$1
  shift
  "$bin/velmora_map/velmora_map" --json "$@" "$image" "$work/disk.png" |
    sed -n 's/.*"disk": {"x": \([^,]*\), "y": \([^,]*\), "ra": \([^,]*\), "rp": \([^,]*\),.*/\1,\2,\3,\4/p'
}
# share A B: B - A in ms, at least 0 (medians of separate cases).
share() { awk -v a="$1" -v b="$2" 'BEGIN { d = (b - a) * 1e3; printf "%.0f", (d > 0 ? d : 0) }'; }
if [ "$mapper" = 1 ]; then
  # velmora_map, a 16-bit TIFF to a 16-bit PNG at GPP 0.1, the geometry from the time in
  # the file name; rasters: the 16-bit frame and the 16-bit RGBA map. Its costs by whose
  # they are: the map's own (the disk given as the fit finds it, --photometry none), the
  # disk fit (disk/: the fitted cases less the given one) and the photometry (photometry/:
  # Minnaert's law fitted and divided out, the default, less --photometry none).
  tif="$work/2026-12-24-0312_4.tif"
  "$bin/bench/map_floor" scene "$tif"
  geometry="--planet jupiter --gpp 0.1"
  disk16=$(fitted_disk "$tif" $geometry --photometry none)
  touch_frame=$((2 * frame_bytes)) touch_map=$((8 * 3600 * 1800))
  rasters=$((2 * frame_bytes + 8 * 3600 * 1800))
  map_runs png 0 "$tif" "$work/map.png" $geometry --photometry none --disk "$disk16"
  own16=$wall
  report velmora_map "TIFF16 -> PNG16, disk given" "$wall" "$floor" 0.4 "$touch" "$peak" \
    "$rasters" || past+=("velmora_map, TIFF16 -> PNG16, disk given")
  map_runs png 0 "$tif" "$work/map.png" $geometry --photometry none
  fitted16=$wall
  fit16=$(share "$own16" "$wall")
  report velmora_map "TIFF16 -> PNG16, fitted, no phot." "$wall" "$floor" 0.4 "$touch" "$peak" \
    "$rasters" "the fit ${fit16} ms" || past+=("velmora_map, TIFF16 -> PNG16, fitted, no phot.")
  map_runs png 0 "$tif" "$work/map.png" $geometry
  phot16=$(share "$fitted16" "$wall")
  report velmora_map "TIFF16 -> PNG16, fitted, phot." "$wall" "$floor" 0.4 "$touch" "$peak" \
    "$rasters" "the fit ${fit16} ms, the photometry ${phot16} ms" ||
    past+=("velmora_map, TIFF16 -> PNG16, fitted, phot.")
  map_runs png 1 "$tif" "$work/map.png" $geometry --photometry none
  report velmora_map "TIFF16 -> PNG16, fitted, 1 thr" "$wall" "$floor" - "$touch" "$peak" \
    "$rasters" || past+=("velmora_map, TIFF16 -> PNG16, 1 thr")
  # velmora_map, the 8-bit full disk (PPM) to an 8-bit PPM at GPP 0.1, CM and B0 given.
  # Floor: the I/O floor of the classic programs; rasters: the 8-bit frame and map, and
  # where the disk is fitted the 16-bit frame the fit reads (disk/ fits 16-bit frames).
  ppm8="--cm 120 --b0 -8 --gpp 0.1"
  disk8=$(fitted_disk "$work/full.ppm" $ppm8)
  touch_frame=$frame_bytes touch_map=$((3 * 3600 * 1800))
  map_runs ppm 0 "$work/full.ppm" "$work/map.ppm" $ppm8 --disk "$disk8"
  own8=$wall
  report velmora_map "PPM8 -> PPM8, disk given" "$wall" "$floor" 2 "$touch" "$peak" \
    $((frame_bytes + 3 * 3600 * 1800)) || past+=("velmora_map, PPM8 -> PPM8, disk given")
  map_runs ppm 0 "$work/full.ppm" "$work/map.ppm" $ppm8
  fit8=$(share "$own8" "$wall")
  report velmora_map "PPM8 -> PPM8, fitted" "$wall" "$floor" 2 "$touch" "$peak" \
    $((3 * frame_bytes)) "the fit ${fit8} ms" || past+=("velmora_map, PPM8 -> PPM8, fitted")
fi
echo "wall, floor: medians of $runs runs, each run next to its floors. floor: the classic cases"
echo "and PPM8 the I/O floor (io_floor: the image read once to its end, a file of the map's size"
echo "written and flushed to the disk); PNG16 decoding the TIFF and encoding the map with libpng"
echo "on one thread (map_floor). max: the ratio aimed at. touch: the rasters' bytes, fresh memory"
echo "written once and the frame read once, on every core (touch_floor). peak: the largest resident"
echo "set of the runs; max MB: the rasters (frame and map as the case holds them) + 10 % + 10 MB."
if [ "$mapper" = 1 ]; then
  echo "velmora_map's costs by whose they are (ms, from the medians): the map's own (disk given,"
  echo "--photometry none): PNG16 $(share 0 "$own16"), PPM8 $(share 0 "$own8"); the disk fit"
  echo "(disk/, the fitted cases less the given ones): PNG16 $fit16, PPM8 $fit8; the photometry"
  echo "(photometry/, Minnaert's law fitted and divided out, less --photometry none): PNG16 $phot16."
fi
[ "$mapper" = 1 ] || echo "velmora_map skipped: it is not built without ERFA (apt-get install liberfa-dev)."

echo
echo "The disk fit (velmora_fit's library) against reading its frame, 1000 x 750 to 8000 x 6000:"
"$bin/bench/fit_bench" "$work" "$runs" || past+=("velmora_fit: the run costs more than twice the read")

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
