#!/usr/bin/env bash
# The Python module's tests: the module and the programs they run come from the
# native tree (built there by the native stage; only those targets otherwise),
# then pytest runs them, the Dask example's on a local cluster of two worker
# processes among them. Each pytest case counts once.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"

fail() {
  echo "python: $1" >&2
  record python 0 1
  exit 1
}

configure native || fail "configure failed"
cmake --build "$NATIVE_DIR" -j "$JOBS" --target brasq_python brasquellotherin-cli brasq-make-fixture \
  brasq-make-variants || fail "build failed (the module needs pybind11-dev and python3-dev)"
python=$(sed -n 's/^Python_EXECUTABLE:[A-Z]*=//p' "$NATIVE_DIR/CMakeCache.txt")

report=$NATIVE_DIR/python-tests.xml
rm -f "$report"
BRASQ_BUILD=$NATIVE_DIR PYTHONDONTWRITEBYTECODE=1 timeout -k 10 900 \
  "$python" -m pytest -p no:cacheprovider -q --junitxml="$report" "$ROOT/tests/python"
[ -f "$report" ] || fail "pytest wrote no report"
read -r passed failed skipped < <(count_cases "$report")
record python "$passed" "$failed" "$skipped"
[ "$failed" -eq 0 ]
