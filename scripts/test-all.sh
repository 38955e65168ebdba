#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the Linux
# unit and command-line tests, the Python module's tests (the Dask example among
# them), the C++ tests again under ASan/UBSan, a fuzz run, the threaded tests
# under ThreadSanitizer, the Windows build under Wine, and the release
# packages. Each tree is a preset of CMakePresets.json. Each stage is a script
# in scripts/stages/ that records its own tally (record, run_ctest in lib.sh);
# this script times each one. Ends with "N passed, N failed" in test cases.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

# The steps in order. A step's lanes, joined by "+", run side by side; the
# stages of a lane, joined by ",", one after the other. The packages are made
# from the native and Windows trees that the steps before them built and
# tested; the python stage tests the module of the native tree; the sanitize
# and fuzz stages share the asan tree, so they take turns in one lane, with the
# ThreadSanitizer stage after them. The Windows stage spends minutes waiting on
# Wine and its window, and the fuzz run keeps one core, so the other lanes run
# beside them: a build keeps both cores busy, and takes up what the others
# leave idle.
steps=(native,python+windows+sanitize,fuzz,tsan package)

clocks=$BUILD_ROOT/stage-clocks.txt
started=$SECONDS
bash "$ROOT/scripts/install-deps.sh" || { echo "0 passed, 1 failed"; exit 1; }
: >"$RESULTS"
echo "install-deps $((SECONDS - started)) 0" >"$clocks"

# run_stage STAGE: runs the stage's script and keeps its wall time and the
# processor time it took (user and system, all its processes: on a shared
# machine the wall time says little about the stage itself); a stage that
# ended before it could count anything has failed.
run_stage() {
  local stage=$1 script=$ROOT/scripts/stages/$1.sh stage_started=$SECONDS cpu=0
  if [ -f "$script" ]; then
    # The script writes to this script's output (4) and errors (3); only the
    # times reach the pipe.
    local TIMEFORMAT='%U %S'
    { cpu=$({ time bash "$script" >&4 2>&3; } 3>&2 2>&1 | awk '{ printf "%d", $1 + $2 + 0.5 }'); } 4>&1
  fi
  grep -q "^$stage " "$RESULTS" || record "$stage" 0 1
  echo "$stage $((SECONDS - stage_started)) $cpu" >>"$clocks"
}

for step in "${steps[@]}"; do
  IFS=+ read -ra lanes <<<"$step"
  if [ ${#lanes[@]} -eq 1 ] && [[ $step != *,* ]]; then
    echo "==== $step ===="
    run_stage "$step"
    continue
  fi
  # Each stage's output is held in its own log and shown once all have ended,
  # so that the output reads one stage after the other.
  for lane in "${lanes[@]}"; do
    IFS=, read -ra in_turn <<<"$lane"
    for stage in "${in_turn[@]}"; do run_stage "$stage" >"$BUILD_ROOT/$stage-stage.log" 2>&1; done &
  done
  wait
  for stage in ${step//[+,]/ }; do
    echo "==== $stage ===="
    cat "$BUILD_ROOT/$stage-stage.log"
  done
done

echo "==== summary ===="
total=$((SECONDS - started))
awk -v total="$total" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" '
  FNR == NR { seconds[$1] = $2; cpu[$1] = $3; cpu_total += $3; next }
  {
    passed += $2; failed += $3; skipped += $4
    tally = sprintf("%d passed, %d failed", $2, $3) ($4 > 0 ? sprintf(", %d skipped", $4) : "")
    clock = $1 in seconds ? sprintf("%4d s (processor %d s)", seconds[$1], cpu[$1]) : ""
    printf "  %-12s %-36s %s\n", $1, tally, clock
  }
  END {
    printf "  %-12s %-36s %4d s\n", "install-deps", "", seconds["install-deps"]
    printf "  total time %d s (%d min %d s), processor time %d s; load average at the end: %s\n", total, total / 60,
           total % 60, cpu_total, load
    # The last line is the tally alone, as CI reads it; the skipped cases go just before it.
    if (skipped > 0) printf "%d skipped (not counted)\n", skipped
    printf "%d passed, %d failed\n", passed, failed
    exit failed > 0
  }' "$clocks" "$RESULTS"
