#!/bin/bash
# Maps an archive of frames with a Slurm job array, a fixed slice of the frame
# list per task:
#
#   ls /archive/jupiter/*.tif > frames.txt
#   n=$(wc -l < frames.txt)
#   sbatch --array=0-$(( (n + 99) / 100 - 1 )) examples/slurm_map_archive.sh \
#     frames.txt /archive/maps --planet jupiter --system II
#
# Arguments: the frame list (one path a line), the map folder, then the
# options to give velmora_map for every frame (--planet, --north, --flip, ...);
# --json, --skip-existing and --threads are added.
#
# Task K maps lines K*S+1 to (K+1)*S of the list, S the slice size
# (VELMORA_SLICE, default 100): a task's slice depends on its own index alone,
# never on the array's size, so that any subset of tasks can be submitted
# again (sbatch --array=1,3 ... maps slices 1 and 3 and nothing else). Each
# frame goes to MAPFOLDER/NAME.png with its sidecar NAME.png.json; a finished
# map (one that carries its record, beside its sidecar of the same run) is
# skipped, so a failed or cancelled array can simply be submitted again, in
# whole or by the tasks that failed.
#
# Logs go beside the maps: every run's JSON line is appended to
# MAPFOLDER/velmora_map.task-K.jsonl, the standard error stream to
# MAPFOLDER/velmora_map.task-K.log (Slurm's own output file is not used). The
# task exits 1 when any of its frames failed, so that Slurm marks it FAILED.
#
# The program: VELMORA_MAP, an absolute path (default ~/.local/bin/velmora_map,
# where the README installs it, else velmora_map on the PATH of the job).
#SBATCH --job-name=velmora_map
#SBATCH --cpus-per-task=4
#SBATCH --mem=2G
#SBATCH --time=01:00:00
#SBATCH --output=/dev/null
set -u
if [ $# -lt 2 ]; then
  echo "usage: sbatch --array=0-K $0 FRAMELIST MAPFOLDER [velmora_map options...]" >&2
  exit 2
fi
list=$1
mapdir=$2
shift 2

program=${VELMORA_MAP:-}
if [ -z "$program" ]; then
  if [ -x "$HOME/.local/bin/velmora_map" ]; then
    program=$HOME/.local/bin/velmora_map
  else
    program=$(command -v velmora_map || true)
  fi
fi
case $program in
  /*) ;;
  *)
    echo "velmora_map not found: set VELMORA_MAP to its absolute path" >&2
    exit 2
    ;;
esac
if [ ! -x "$program" ]; then
  echo "VELMORA_MAP $program is not an executable file" >&2
  exit 2
fi

slice=${VELMORA_SLICE:-100}
case $slice in
  '' | *[!0-9]* | 0)
    echo "VELMORA_SLICE $slice is not a whole number above 0" >&2
    exit 2
    ;;
esac
task=${SLURM_ARRAY_TASK_ID:-0}
mkdir -p "$mapdir" || exit 1
log=$mapdir/velmora_map.task-$task
first=$((task * slice + 1))
last=$(((task + 1) * slice))

failed=0
n=0
while IFS= read -r frame || [ -n "$frame" ]; do
  n=$((n + 1))
  [ "$n" -lt "$first" ] && continue
  [ "$n" -gt "$last" ] && break
  [ -z "$frame" ] && continue
  name=$(basename "${frame%.*}")
  "$program" --json --skip-existing --threads "${SLURM_CPUS_PER_TASK:-1}" "$@" \
    "$frame" "$mapdir/$name.png" >>"$log.jsonl" 2>>"$log.log" || failed=1
done <"$list"
exit $failed
