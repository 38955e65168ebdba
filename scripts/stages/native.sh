#!/usr/bin/env bash
# The Linux tree: the programs, the unit and command-line tests and the
# benchmarks, built once; the package stage makes the .deb from this tree.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
configure_native || { record native 0 1; exit 1; }
cmake --build "$NATIVE_DIR" -j "$JOBS" || { record native 0 1; exit 1; }
status=0
run_ctest native "$NATIVE_DIR" -j "$JOBS" || status=1
# The program itself, many times at several worker counts.
if bash "$ROOT/scripts/stress-workers.sh" 300 "$NATIVE_DIR/stress" "$NATIVE_DIR/tests/fixtures/brasq-make-fixture" \
  "$NATIVE_DIR/app/brasquellotherin-cli"; then
  record native-stress 1 0
else
  record native-stress 0 1
  status=1
fi
exit $status
