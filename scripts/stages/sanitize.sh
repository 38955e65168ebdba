#!/usr/bin/env bash
# The C++ tests built with clang's AddressSanitizer and UndefinedBehaviorSanitizer
# (the asan tree, which the fuzz stage's targets share): the one run of them all
# on Linux (the native stage runs only those that need a build without the
# sanitizers). The Python module, whose tests run in their own stage, is left out. The workers' stress tests make a
# few runs here (BRASQ_STRESS_RUNS): the sanitizers catch a bad access in any
# run, and the hunt for a lost wake-up takes the full count natively and under
# Wine. The tests of a bound on memory skip themselves: under the sanitizer
# they would measure its allocator.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
dir=$BUILD_ROOT/asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export BRASQ_STRESS_RUNS=${BRASQ_STRESS_RUNS:-21}
configure asan || { record sanitize 0 1; exit 1; }
cmake --build "$dir" -j "$JOBS" || { record sanitize 0 1; exit 1; }
# Every jsonl record the in-process command-line tests write is kept and then
# checked against docs/record.schema.json, as one check more.
export BRASQ_RECORDS_DIR=$dir/records
rm -rf "$BRASQ_RECORDS_DIR"
mkdir -p "$BRASQ_RECORDS_DIR"
status=0
run_ctest sanitize "$dir" -j "$JOBS" || status=1
# Debian's Python, which has python3-jsonschema, as the tree found it.
python=$(sed -n 's/^BRASQ_PYTHON3:[A-Z]*=//p' "$dir/CMakeCache.txt")
if "$python" "$ROOT/scripts/validate_records.py" "$BRASQ_RECORDS_DIR"; then
  record records 1 0
else
  echo "sanitize: a record the tests wrote does not fit docs/record.schema.json (above)" >&2
  record records 0 1
  status=1
fi
exit $status
