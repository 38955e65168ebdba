#!/usr/bin/env bash
# The Linux tree: the programs, the unit and command-line tests and the
# benchmarks, built once; the package stage makes the .deb from this tree.
# Every jsonl record the in-process command-line tests write is kept and then
# checked against docs/record.schema.json, as one check more.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
configure_native || { record native 0 1; exit 1; }
cmake --build "$NATIVE_DIR" -j "$JOBS" || { record native 0 1; exit 1; }
export BRASQ_RECORDS_DIR=$NATIVE_DIR/records
rm -rf "$BRASQ_RECORDS_DIR"
mkdir -p "$BRASQ_RECORDS_DIR"
run_ctest native "$NATIVE_DIR" -j "$JOBS"
status=$?
# Debian's Python, which has python3-jsonschema, as the tree found it.
python=$(sed -n 's/^BRASQ_PYTHON3:[A-Z]*=//p' "$NATIVE_DIR/CMakeCache.txt")
if "$python" "$ROOT/scripts/validate_records.py" "$BRASQ_RECORDS_DIR"; then
  record records 1 0
else
  echo "native: a record the tests wrote does not fit docs/record.schema.json (above)" >&2
  record records 0 1
  status=1
fi
exit $status
