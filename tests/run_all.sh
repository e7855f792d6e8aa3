#!/usr/bin/env bash
# Builds everything in build/ and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/need_packages.sh tests
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S . -B build -DVELMORA_TESTS=ON -DVELMORA_WERROR="${VELMORA_WERROR:-OFF}"
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs"
