#!/usr/bin/env bash
# The Linux tree: the programs and the unit and command-line tests, built
# once, then the checks of the docs and the stress runs of the program; the
# package stage makes the .deb from this tree (the benchmarks are
# scripts/bench.sh's, in a Release tree of their own). Every jsonl
# record the in-process command-line tests write is kept and then checked
# against docs/record.schema.json, as one check more.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
configure native || { record native 0 1; exit 1; }
cmake --build "$NATIVE_DIR" -j "$JOBS" || { record native 0 1; exit 1; }
export BRASQ_RECORDS_DIR=$NATIVE_DIR/records
rm -rf "$BRASQ_RECORDS_DIR"
mkdir -p "$BRASQ_RECORDS_DIR"
status=0
run_ctest native "$NATIVE_DIR" -j "$JOBS" || status=1
# Debian's Python, which has python3-jsonschema and pytest, as the tree found it.
python=$(sed -n 's/^BRASQ_PYTHON3:[A-Z]*=//p' "$NATIVE_DIR/CMakeCache.txt")
if "$python" "$ROOT/scripts/validate_records.py" "$BRASQ_RECORDS_DIR"; then
  record records 1 0
else
  echo "native: a record the tests wrote does not fit docs/record.schema.json (above)" >&2
  record records 0 1
  status=1
fi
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
