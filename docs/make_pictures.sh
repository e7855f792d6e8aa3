#!/usr/bin/env bash
# Turns the demo's sample image and map into the PNG pictures the README
# shows. Needs netpbm (pnmtopng); run demo/run.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f demo/out/map.ppm ] || bash demo/run.sh
pnmtopng demo/out/sample.ppm > docs/sample.png
pnmtopng demo/out/map.ppm > docs/sample_map.png
echo "docs/sample.png and docs/sample_map.png written"
