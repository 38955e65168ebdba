#!/usr/bin/env bash
# The Linux tree: the programs, and the tests whose cases only a build without
# the sanitizers can run (the program's bounds on memory, a walk out of
# descriptors); every other C++ test runs once, in the sanitize stage, under
# AddressSanitizer and UndefinedBehaviorSanitizer. Then the checks of the docs
# and the stress runs of the program. The python and package stages build the
# module and the packages from this tree (the benchmarks are scripts/bench.sh's,
# in a Release tree of their own).
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
configure native || { record native 0 1; exit 1; }
cmake --build "$NATIVE_DIR" -j "$JOBS" --target brasquellotherin-cli brasq-make-fixture brasq_unsanitized_tests ||
  { record native 0 1; exit 1; }
status=0
run_ctest native "$NATIVE_DIR" -j "$JOBS" -L unsanitized || status=1
python=$(sed -n 's/^BRASQ_PYTHON3:[A-Z]*=//p' "$NATIVE_DIR/CMakeCache.txt")
# The docs: their links, the README's length and set-up commands, its table of reason codes.
report=$NATIVE_DIR/docs-tests.xml
rm -f "$report"
PYTHONDONTWRITEBYTECODE=1 timeout 120 "${python:-python3}" -m pytest -p no:cacheprovider -q --junitxml="$report" \
  "$ROOT/tests/docs"
if [ -f "$report" ]; then
  read -r passed failed skipped < <(count_cases "$report")
  record docs "$passed" "$failed" "$skipped"
  [ "$failed" -eq 0 ] || status=1
else
  echo "native: the docs' checks wrote no report (they need python3-pytest)" >&2
  record docs 0 1
  status=1
fi
# The program itself, many times at several worker counts.
if bash "$ROOT/scripts/stress-workers.sh" 300 "$NATIVE_DIR/stress" "$NATIVE_DIR/tests/fixtures/brasq-make-fixture" \
  "$NATIVE_DIR/app/brasquellotherin-cli"; then
  record native-stress 1 0
else
  record native-stress 0 1
  status=1
fi
exit $status
