#!/usr/bin/env bash
# The tests of what runs on several threads, built with ThreadSanitizer: the
# command line's runs on its workers (cli_run_tests), its deep walks, and the
# archive tests, whose members the workers read, once each. The workers' stress tests
# make a few runs here (BRASQ_STRESS_RUNS): a race shows in any run that takes
# its path, and the hunt for a lost wake-up takes the full count natively and
# under Wine. A report fails its run; the suppressions (tests/tsan.supp) name
# only races inside system libraries.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
dir=$BUILD_ROOT/tsan
export BRASQ_STRESS_RUNS=${BRASQ_STRESS_RUNS:-21}
configure tsan || { record tsan 0 1; exit 1; }
targets=(cli_run_tests deep_walk_tests archive_cli_tests)
cmake --build "$dir" -j "$JOBS" --target "${targets[@]}" || { record tsan 0 1; exit 1; }
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$ROOT/tests/tsan.supp"
passed=0 failed=0
for target in "${targets[@]}"; do
  program=$(find "$dir/tests" -name "$target" -type f -perm -u+x | head -1)
  timeout 600 "$program" --gtest_brief=1 >"$dir/$target.log" 2>&1
  status=$?
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    [ "$status" -eq 124 ] && echo "tsan: $target did not end within 600 s" >&2
    echo "tsan: $target failed (exit status $status):" >&2
    grep -A40 -m1 "WARNING: ThreadSanitizer\|FAILED\|timed out" "$dir/$target.log" >&2
  fi
done
echo "tsan: $passed runs passed, $failed failed"
record tsan "$passed" "$failed"
[ "$failed" -eq 0 ]
