#!/usr/bin/env bash
# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer; the
# Python module, whose tests run in their own stage, is left out.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
dir=$BUILD_ROOT/sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRASQ_SANITIZE=ON -DBRASQ_PYTHON=OFF "${TREE_FLAGS[@]}" || { record sanitize 0 1; exit 1; }
cmake --build "$dir" -j "$JOBS" || { record sanitize 0 1; exit 1; }
run_ctest sanitize "$dir" -j "$JOBS"
