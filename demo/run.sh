#!/usr/bin/env bash
# Builds Velmora, renders a sample image of a fully lit, Jupiter-like disk
# with the project's own renderer, and maps it with velmora.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/need_packages.sh demo
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S . -B build -DVELMORA_TESTS=OFF >/dev/null
cmake --build build -j"$jobs" >/dev/null

out=demo/out
mkdir -p "$out"
# A 640 x 480 frame: disk of radius 190 px, its north turned 12 degrees
# counterclockwise, CM 120, B0 -8 (north pole tipped towards us), limb
# darkening 0.6.
points=$(build/tools/render_disk --out "$out/sample.ppm" --size 640x480 --radius 190 \
  --posangle 12 --cm 120 --b0 -8 --beta 0.6)
east=$(echo "$points" | awk '$1 == "east" {print $2, $3}')
west=$(echo "$points" | awk '$1 == "west" {print $2, $3}')

echo "velmora $out/sample.ppm $out/map.ppm 120 -8 $east $west 30 80 0.5 0.6"
# shellcheck disable=SC2086
build/velmora/velmora "$out/sample.ppm" "$out/map.ppm" 120 -8 $east $west 30 80 0.5 0.6
echo "The sample image is $out/sample.ppm, its map $out/map.ppm (720 x 360, PPM)."
