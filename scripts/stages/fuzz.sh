#!/usr/bin/env bash
# Fuzzes validation and the walk for a minute, from seeds the fixture builder
# makes. A crash, a sanitizer report, a leak, an input slower than a second or
# one that needs more than 2 GiB fails the stage; crash inputs stay in
# $BUILD_ROOT/fuzz/artifacts.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
dir=$BUILD_ROOT/fuzz

fail() {
  echo "fuzz: $1" >&2
  record fuzz 0 1
  exit 1
}

cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DBRASQ_FUZZ=ON -DBRASQ_TESTS=OFF "${TREE_FLAGS[@]}" || fail "configure failed"
cmake --build "$dir" -j "$JOBS" --target brasq-fuzz-load brasq-make-variants || fail "build failed"

# Each run starts from the seeds alone, so that one run is like the next.
rm -rf "$dir/seeds" "$dir/corpus"
mkdir -p "$dir/seeds" "$dir/corpus" "$dir/artifacts"
"$dir/tests/fixtures/brasq-make-variants" "$dir/seeds" || fail "writing the seed corpus failed"

# Inputs are bounded at 32 KiB: the walk stores each run of name bytes once,
# but still measures the string at every distinct offset it is sent to, so one
# input's work can grow with the square of its size; at 32 KiB the worst such
# input stays well inside the one-second limit.
"$dir/fuzz/brasq-fuzz-load" -max_total_time=60 -timeout=1 -rss_limit_mb=2048 -detect_leaks=1 -max_len=32768 \
  -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "$dir/corpus" "$dir/seeds" 2>&1 | tee "$dir/fuzz.log"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  fail "the fuzzer stopped with status $status; see $dir/fuzz.log and $dir/artifacts"
fi
record fuzz 1 0
