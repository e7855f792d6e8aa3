#!/usr/bin/env bash
# Makes sure the Debian packages a task needs are installed:
#
#   bash tools/need_packages.sh demo|tests|ci
#
# demo:  what building the programs needs (compiler, CMake, the image codecs);
# tests: demo and what the test suite adds (GoogleTest, ERFA for velmora_ephem);
# ci:    tests and the sanitizer, fuzzer, valgrind and formatting tools of .ci/run
#        (git lists the files whose formatting it checks), and GNU parallel for the
#        README's batch example the suite runs.
#
# As root it installs whatever is missing (apt-get update first, nothing asked).
# Otherwise it prints the one command that installs them and exits 1.
set -euo pipefail

demo=(cmake g++ make pkg-config libpng-dev libtiff-dev libcfitsio-dev libjpeg62-turbo-dev)
tests=("${demo[@]}" libgtest-dev liberfa-dev)
ci=("${tests[@]}" git clang libclang-rt-dev clang-format valgrind parallel)

case ${1:-} in
  demo) wanted=("${demo[@]}") ;;
  tests) wanted=("${tests[@]}") ;;
  ci) wanted=("${ci[@]}") ;;
  *)
    echo "usage: bash tools/need_packages.sh demo|tests|ci" >&2
    exit 2
    ;;
esac

if ! command -v dpkg-query >/dev/null; then
  echo "Not a Debian system: make sure these are installed: ${wanted[*]}" >&2
  exit 0
fi

missing=()
for p in "${wanted[@]}"; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || missing+=("$p")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}. Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing the missing Debian packages: ${missing[*]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
  >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "Installing ${missing[*]} failed (apt-get's last lines above)." >&2
  exit 1
fi
