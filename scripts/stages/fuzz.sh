#!/usr/bin/env bash
# Fuzzes for 55 s: validation and the walk for 30 s, from seeds the fixture
# builder makes, then rule files for 15 s, from the built-in rules and
# fuzz/rule-seeds (anchors and aliases of texts, nodes and keys), then compiled
# rule files for 10 s, from fuzz/compiled-rule-seeds (those rules and the
# built-in ones, written by --compile-rules). A crash, a
# sanitizer report, a leak, an input slower than a second or one that needs
# more than 2 GiB fails the stage; crash inputs stay in $BUILD_ROOT/fuzz/artifacts.
# The targets are those of the asan tree, which the sanitize stage builds and
# tests (built here when it has not).
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
tree=$BUILD_ROOT/asan
dir=$BUILD_ROOT/fuzz

fail() {
  echo "fuzz: $1" >&2
  record fuzz 0 1
  exit 1
}

configure asan || fail "configure failed"
cmake --build "$tree" -j "$JOBS" --target brasq-fuzz-load brasq-fuzz-rules brasq-fuzz-compiled-rules \
  brasq-make-variants || fail "build failed"

# Each run starts from the seeds alone, so that one run is like the next.
rm -rf "$dir/seeds" "$dir/corpus" "$dir/rule-seeds" "$dir/rule-corpus" "$dir/compiled-rule-corpus"
mkdir -p "$dir/seeds" "$dir/corpus" "$dir/rule-seeds" "$dir/rule-corpus" "$dir/compiled-rule-corpus" "$dir/artifacts"
"$tree/tests/fixtures/brasq-make-variants" "$dir/seeds" || fail "writing the seed corpus failed"
cp "$ROOT"/rules/*.yml "$ROOT"/fuzz/rule-seeds/*.yml "$dir/rule-seeds/" || fail "copying the rule seeds failed"

# fuzz NAME SECONDS [libFuzzer options...] CORPUS SEEDS: one fuzzer's run, its log in $dir/NAME.log.
fuzz() {
  local name=$1 seconds=$2
  shift 2
  "$tree/fuzz/brasq-fuzz-$name" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -detect_leaks=1 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/$name-" "$@" 2>&1 | tee "$dir/$name.log"
  local status=${PIPESTATUS[0]}
  [ "$status" -eq 0 ] || fail "the $name fuzzer stopped with status $status; see $dir/$name.log and $dir/artifacts"
}

# Images are bounded at 32 KiB: the walk stores each run of name bytes once,
# but still measures the string at every distinct offset it is sent to, so one
# input's work can grow with the square of its size; at 32 KiB the worst such
# input stays well inside the one-second limit.
fuzz load 30 -max_len=32768 "$dir/corpus" "$dir/seeds"
# A rule is a few hundred bytes; 8 KiB leaves room for deep and aliased trees.
fuzz rules 15 -max_len=8192 -dict="$ROOT/fuzz/rules.dict" "$dir/rule-corpus" "$dir/rule-seeds"
# The seed of every built-in rule is 57 KiB; the reader's work is linear in the size.
fuzz compiled-rules 10 -max_len=65536 "$dir/compiled-rule-corpus" "$ROOT/fuzz/compiled-rule-seeds"
record fuzz 1 0
