#!/usr/bin/env bash
# The C++ tests built with clang's AddressSanitizer and UndefinedBehaviorSanitizer
# (the asan tree, which the fuzz stage's targets share); the Python module, whose
# tests run in their own stage, is left out. The workers' stress tests make a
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
run_ctest sanitize "$dir" -j "$JOBS"
