#!/usr/bin/env bash
# The true-spheroid renderer's speed on full-size frames (4000 x 3000, equatorial radius
# 1400 px): wall time of one run per case, Release build, all cores (at most 8 threads).
#
#   bash bench/spheroid.sh [BUILD_DIR]     (default build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target render_spheroid bench_run >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora_spheroid.XXXXXX")
trap 'rm -rf "$work"' EXIT
bin=$build/tools/render_spheroid

# A texture image at 0.1 degrees a pixel (3600 x 1800), sampled from the banded planet once.
"$bin" --texture banded --texture-map 0.1 "$work/texture.ppm"
scene="--size 4000x3000 --radius 1400 --b0 -8 --cm 120 --pa 12"
printf '%-52s %9s %8s\n' case "wall ms" "peak MB"
bench() {
  local name=$1
  shift
  local line
  line=$("$build/bench/bench_run" "$bin" "$@")
  echo "$line" | awk -v n="$name" '{ printf "%-52s %9.0f %8.0f\n", n, $1 * 1000, $2 / 1024 }'
}
bench "banded, 3x3 rays, Minnaert 0.9, blur 2, noise, TIFF" $scene --law minnaert:0.9 --blur 2 \
  --noise 0.002 "$work/a.tif"
bench "banded, 2x2 rays, PPM" $scene --supersample 2 "$work/b.ppm"
bench "texture image, 3x3 rays, Minnaert 0.9, blur 2, TIFF" $scene --texture "$work/texture.ppm" \
  --law minnaert:0.9 --blur 2 --noise 0.002 "$work/e.tif"
bench "flat, 3x3 rays, PPM (the geometry alone)" $scene --texture flat "$work/c.ppm"
bench "saturn with rings (radius 600), 3x3 rays, TIFF" --size 4000x3000 --radius 600 --planet saturn \
  --rings --b0 -20 --sun 10,-18 "$work/d.tif"
