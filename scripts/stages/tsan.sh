#!/usr/bin/env bash
# The tests of what runs on several threads (the command line's workers, the
# archive reading under them), built with ThreadSanitizer. A race shows only in
# some runs: the workers' own tests run hundreds of runs of their own, and the
# archive tests run twice. A report fails its run; the suppressions
# (tests/tsan.supp) name only races inside system libraries.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
dir=$BUILD_ROOT/tsan
targets=(cli_tests archive_cli_tests)
cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRASQ_TSAN=ON -DBRASQ_PYTHON=OFF \
  "${TREE_FLAGS[@]}" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log" >&2; record tsan 0 1; exit 1; }
cmake --build "$dir" -j "$JOBS" --target "${targets[@]}" || { record tsan 0 1; exit 1; }
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$ROOT/tests/tsan.supp"
passed=0 failed=0
for round in 1 2; do
  for target in "${targets[@]}"; do
    [ "$target" = cli_tests ] && [ "$round" -gt 1 ] && continue
    program=$(find "$dir/tests" -name "$target" -type f -perm -u+x | head -1)
    if timeout 600 "$program" --gtest_brief=1 >"$dir/$target.$round.log" 2>&1; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "tsan: $target (round $round) failed:" >&2
      grep -A40 -m1 "WARNING: ThreadSanitizer\|FAILED\|timed out" "$dir/$target.$round.log" >&2
    fi
  done
done
echo "tsan: $passed runs passed, $failed failed"
record tsan "$passed" "$failed"
[ "$failed" -eq 0 ]
