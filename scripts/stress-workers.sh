#!/usr/bin/env bash
# Runs the command line many times over a handful of paths of each kind (a
# valid image, a text file, a missing path, an empty file, a folder), at
# several worker counts, each run with a time limit, and checks that every run
# ends with the output and exit status of the one-worker run. A wake-up lost
# between the workers shows as a run that never ends.
#   stress-workers.sh RUNS FOLDER MAKE_FIXTURE CLI [WRAPPER...]
# RUNS is the full count; BRASQ_STRESS_RUNS, when it holds a smaller whole
# number, is taken instead, as the in-process stress tests take it. FOLDER is
# made and filled here; WRAPPER (e.g. wine) runs both programs.
# Prints "stress: N of N runs passed" and exits non-zero on any failure.
set -uo pipefail
runs=$1 folder=$2 make_fixture=$3 cli=$4
shift 4
wrapper=("$@")
if [[ ${BRASQ_STRESS_RUNS:-} =~ ^[0-9]+$ ]] && [ "$BRASQ_STRESS_RUNS" -gt 0 ] && [ "$BRASQ_STRESS_RUNS" -lt "$runs" ]; then
  runs=$BRASQ_STRESS_RUNS
fi

rm -rf "$folder"
mkdir -p "$folder/sub"
"${wrapper[@]}" "$make_fixture" "$folder/sample.exe" >/dev/null 2>&1 || { echo "stress: no fixture" >&2; exit 1; }
cp "$folder/sample.exe" "$folder/sub/copy.exe"
echo "some notes" >"$folder/notes.txt"
: >"$folder/empty.bin"
paths=("$folder/sample.exe" "$folder/notes.txt" "$folder/missing.exe" "$folder/sample.exe" "$folder/empty.bin"
       "$folder/sub/copy.exe" "$folder/notes.txt" "$folder/sample.exe")

run() {  # run NAME ARGS...: output, errors and status in $folder/NAME.*
  local name=$1
  shift
  timeout 60 "${wrapper[@]}" "$cli" "$@" "${paths[@]}" </dev/null >"$folder/$name.out" 2>"$folder/$name.err"
  echo $? >"$folder/$name.status"
}

formats=(jsonl text csv)
for format in "${formats[@]}"; do run "expected-$format" --format "$format" --jobs 1; done

passed=0 failed=0
jobs_cycle=(2 3 8)
for ((i = 0; i < runs; i++)); do
  jobs=${jobs_cycle[i % 3]} format=${formats[(i / 3) % 3]}
  run got --format "$format" --jobs "$jobs"
  if cmp -s "$folder/got.out" "$folder/expected-$format.out" && cmp -s "$folder/got.err" "$folder/expected-$format.err" &&
    cmp -s "$folder/got.status" "$folder/expected-$format.status"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "stress: run $i (--jobs $jobs --format $format) differs, exit status $(cat "$folder/got.status") (124: timed out)" >&2
    # What differed, kept beside the run's files and shown in the log.
    for part in out err; do
      cp "$folder/got.$part" "$folder/failed-$i.$part"
      diff "$folder/expected-$format.$part" "$folder/got.$part" | head -20 | sed "s/^/stress:   $part /" >&2
    done
  fi
done
echo "stress: $passed of $runs runs passed"
[ "$failed" -eq 0 ]
