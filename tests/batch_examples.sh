#!/usr/bin/env bash
# The README's batch examples run as written, on frames of Jupiter drawn with
# the geometry of the times their names give:
#
#   bash tests/batch_examples.sh parallel|slurm VELMORA_MAP VELMORA_EPHEM RENDER_SPHEROID
#
# parallel: GNU parallel, four at a time, the log appended to; run again, every
#           frame is skipped and its line carries the map's geometry (exit 77,
#           skipped, when parallel is not installed).
# slurm:    examples/slurm_map_archive.sh in the environment sbatch makes for
#           an array's tasks (the task variables set by hand): an array whose
#           tasks 1 and 2 fail, submitted again by those two tasks alone.
set -euo pipefail
part=$1 map=$2 ephem=$3 render=$4
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# A member of the one-line JSON object $2.
member() {
  sed -n "s/.*\"$1\": \([^,}]*\).*/\1/p" <<<"$2"
}

# Six frames three minutes apart, 2026-12-24-HHMM_T.tif.
mkdir -p frames
for hhmm in 0300 0303 0306 0309 0312 0315; do
  e=$("$ephem" --json jupiter "2026-12-24T${hhmm:0:2}:${hhmm:2:2}:00")
  "$render" --size 150x130 --radius 50 --planet jupiter --b0 "$(member b0 "$e")" \
    --cm "$(member cm_system_ii "$e")" --pa "$(member p "$e")" \
    --sun "$(member subsolar_lon_system_ii "$e"),$(member ds "$e")" \
    --law minnaert:0.9 --blur 1 --noise 0.003 "frames/2026-12-24-${hhmm}_0.tif" >/dev/null
done
count() { grep -c "\"status\": \"$1\"" "$2" || true; }

case $part in
  parallel)
    command -v parallel >/dev/null || {
      echo "GNU parallel is not installed: its example is skipped"
      exit 77
    }
    mkdir -p maps
    # The README's command, with the program's path for its name.
    parallel -j 4 --joblog maps/joblog "$map" --json --skip-existing --planet jupiter \
      {} maps/{/.}.png ::: frames/*.tif >>maps/runs.jsonl
    [ "$(count ok maps/runs.jsonl)" = 6 ] || fail "first run: $(cat maps/runs.jsonl)"
    [ "$(awk 'NR > 1 && $7 == 0' maps/joblog | wc -l)" = 6 ] || fail "joblog: $(cat maps/joblog)"
    sum=$(cat maps/*.png | cksum)
    parallel -j 4 --joblog maps/joblog "$map" --json --skip-existing --planet jupiter \
      {} maps/{/.}.png ::: frames/*.tif >>maps/runs.jsonl
    [ "$(wc -l <maps/runs.jsonl)" = 12 ] || fail "the log was not appended to"
    [ "$(count skipped maps/runs.jsonl)" = 6 ] || fail "second run: $(cat maps/runs.jsonl)"
    # A skipped line carries the map's geometry from its record.
    while IFS= read -r line; do
      case $line in *'"skipped"'*) ;; *) continue ;; esac
      [ -n "$(member cm "$line")" ] && [ -n "$(member run_id "$line")" ] ||
        fail "skipped line without the geometry: $line"
    done <maps/runs.jsonl
    [ "$(cat maps/*.png | cksum)" = "$sum" ] || fail "skipped maps were written again"
    ;;
  slurm)
    ls "$work"/frames/*.tif >frames.txt
    script=$src/examples/slurm_map_archive.sh
    # One task as sbatch --array=LIST starts it: the task's own index, the
    # array's size and smallest index.
    task() {
      env SLURM_ARRAY_TASK_ID="$1" SLURM_ARRAY_TASK_COUNT="$2" SLURM_ARRAY_TASK_MIN="$3" \
        SLURM_CPUS_PER_TASK=2 VELMORA_MAP="$map" VELMORA_SLICE=2 \
        bash "$script" frames.txt maps --planet jupiter
    }
    # Slices of two frames: tasks 0, 1 and 2. Two frames unreadable for the
    # first array, as a failing disk or a frame still being copied leaves
    # them: tasks 1 and 2 fail.
    mv frames/2026-12-24-0306_0.tif frames/held-0306.tif
    cp frames/2026-12-24-0315_0.tif frames/held-0315.tif
    printf 'P6\n' >frames/2026-12-24-0315_0.tif
    status=()
    for k in 0 1 2; do
      if task $k 3 0; then status+=(0); else status+=(1); fi
    done
    [ "${status[*]}" = "0 1 1" ] || fail "first array's task states: ${status[*]}"
    [ "$(ls maps/*.png | wc -l)" = 4 ] || fail "first array's maps: $(ls maps)"
    # The frames back; the failed tasks alone submitted again
    # (sbatch --array=1,2: two tasks, the smallest index 1).
    mv frames/held-0306.tif frames/2026-12-24-0306_0.tif
    mv frames/held-0315.tif frames/2026-12-24-0315_0.tif
    task 1 2 1 || fail "task 1 again failed: $(cat maps/velmora_map.task-1.log)"
    task 2 2 1 || fail "task 2 again failed: $(cat maps/velmora_map.task-2.log)"
    [ "$(ls maps/*.png | wc -l)" = 6 ] || fail "maps after the rerun: $(ls maps)"
    for hhmm in 0300 0303 0306 0309 0312 0315; do
      [ -s "maps/2026-12-24-${hhmm}_0.png.json" ] || fail "no sidecar for $hhmm"
    done
    # Each task's log beside the maps: the first array's lines, then the
    # rerun's (the map made before skipped, the failed one made).
    for k in 1 2; do
      log=maps/velmora_map.task-$k.jsonl
      [ "$(count failed "$log")" = 1 ] && [ "$(count skipped "$log")" = 1 ] &&
        [ "$(count ok "$log")" = 2 ] || fail "task $k's log: $(cat "$log")"
    done
    # Nothing lands beside the submission.
    [ "$(ls)" = "$(printf 'frames\nframes.txt\nmaps')" ] || fail "left here: $(ls)"
    # The program is found by its absolute path or not at all.
    if env VELMORA_MAP=velmora_map bash "$script" frames.txt maps 2>err.txt; then
      fail "a relative VELMORA_MAP was taken"
    fi
    grep -q "absolute path" err.txt || fail "message: $(cat err.txt)"
    ;;
  *)
    fail "no part $part"
    ;;
esac
echo "$part example: passed"
