#!/bin/bash
# Maps an archive of frames with a Slurm job array, a slice of frames per task.
#
#   ls /archive/jupiter/*.tif > frames.txt
#   sbatch --array=0-99 examples/slurm_map_archive.sh frames.txt /archive/maps
#
# Task k of N maps lines k, k+N, k+2N, ... of the list, each to
# MAPDIR/NAME.png with its sidecar NAME.png.json. A frame already mapped (map
# and sidecar there) is skipped, so a failed or cancelled array can simply be
# submitted again; every run prints one JSON line into the task's log. The
# task exits 1 when any of its frames failed, so that Slurm marks it FAILED.
#SBATCH --job-name=velmora_map
#SBATCH --cpus-per-task=4
#SBATCH --mem=2G
#SBATCH --time=01:00:00
#SBATCH --output=velmora_map_%A_%a.log
set -u
list=$1
mapdir=$2
mkdir -p "$mapdir"
tasks=${SLURM_ARRAY_TASK_COUNT:-1}
task=$(( ${SLURM_ARRAY_TASK_ID:-0} - ${SLURM_ARRAY_TASK_MIN:-0} ))
failed=0
n=0
while IFS= read -r frame; do
  if [ $((n % tasks)) -eq "$task" ]; then
    name=$(basename "${frame%.*}")
    velmora_map --json --skip-existing --threads "${SLURM_CPUS_PER_TASK:-1}" \
      --planet jupiter "$frame" "$mapdir/$name.png" || failed=1
  fi
  n=$((n + 1))
done < "$list"
exit $failed
