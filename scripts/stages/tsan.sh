#!/usr/bin/env bash
# The tests of what runs on several threads, built with ThreadSanitizer: the
# suites of cli_tests that run the workers (all but the suites of one thread,
# left out below: a new suite runs here until it is named there) and the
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
cmake --build "$dir" -j "$JOBS" --target cli_tests archive_cli_tests || { record tsan 0 1; exit 1; }
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$ROOT/tests/tsan.supp"
# The suites of cli_tests that never start a thread: the parsing of arguments
# and path lists, the encodings, the summary's and the status line's sums.
one_thread=(HelpTextTest ParseArgumentsTest ByteStreamTest AppendCsvFieldTest AppendJsonStringTest PathToOpenTest
            Utf VisibleTextTest Wtf PathListReaderTest ProgressLine RecordFactsTest RunSummaryTest TopCountsTest)
# TARGET GTEST_FILTER, one run each.
left_out=$(printf '%s.*:' "${one_thread[@]}")
runs=("cli_tests -${left_out%:}" "archive_cli_tests *")
passed=0 failed=0
for run in "${runs[@]}"; do
  read -r target filter <<<"$run"
  program=$(find "$dir/tests" -name "$target" -type f -perm -u+x | head -1)
  timeout 600 "$program" --gtest_brief=1 --gtest_filter="$filter" >"$dir/$target.log" 2>&1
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
