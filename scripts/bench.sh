#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them: one load of an image with
# 32,768 declares, and a batch of 10,000 small programs beside the floor that
# only opens, reads and closes each file. The run ends with the ratios of the
# batch to that floor and to the load's own system calls. Then the Python
# module's measurement (bench/python_bench.py): scan(jobs=1) against the command
# line over the realistic batch, and one load() call's cost over the C++ load.
# Last the command line as whole processes (bench/process_bench.py): its
# start-up, the realistic batch against the I/O floors and --jobs 2 against the
# machine's two-worker ceiling.
# Extra arguments go to Google Benchmark (e.g. --benchmark_filter=batch).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_ROOT=${BUILD_ROOT:-$ROOT/build}
dir=$BUILD_ROOT/bench-release
cmake -S "$ROOT" --preset bench-release -B "$dir" >/dev/null
cmake --build "$dir" -j "${JOBS:-2}" --target brasq-bench brasq-bench-images brasq_python brasquellotherin-cli \
  brasq-make-fixture brasq-bench-hello brasq-bench-floor
# Interleaving the repetitions of the batch benchmarks spreads a busy spell of the
# machine over all of them instead of one.
"$dir/bench/brasq-bench" --benchmark_enable_random_interleaving=true "$@"
python=$(sed -n 's/^Python_EXECUTABLE:[A-Z]*=//p' "$dir/CMakeCache.txt")
"$python" "$ROOT/bench/python_bench.py" "$dir"
"$python" "$ROOT/bench/process_bench.py" "$dir"
