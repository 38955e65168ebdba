#!/usr/bin/env bash
# The Python module's tests: the module and the programs they run are built in
# the native stage's tree (only those targets, usually already built there), then
# pytest runs them, the Dask example's on a local cluster of two worker
# processes among them. Each pytest case counts once.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
dir=$BUILD_ROOT/native

fail() {
  echo "python: $1" >&2
  record python 0 1
  exit 1
}

if [ ! -f "$dir/CMakeCache.txt" ]; then
  # As the native stage configures it, so that either stage reuses what the other built.
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRASQ_BENCH=ON || fail "configure failed"
fi
cmake --build "$dir" -j "$JOBS" --target brasq_python brasquellotherin-cli brasq-make-fixture brasq-make-variants ||
  fail "build failed (the module needs pybind11-dev and python3-dev)"
python=$(sed -n 's/^Python_EXECUTABLE:[A-Z]*=//p' "$dir/CMakeCache.txt")

report=$dir/python-tests.xml
rm -f "$report"
BRASQ_BUILD=$dir PYTHONDONTWRITEBYTECODE=1 timeout -k 10 900 \
  "$python" -m pytest -p no:cacheprovider -q --junitxml="$report" "$ROOT/tests/python"
[ -f "$report" ] || fail "pytest wrote no report"
read -r passed failed < <("$python" -c '
import sys, xml.etree.ElementTree as tree
suite = tree.parse(sys.argv[1]).getroot().iter("testsuite")
total = failed = 0
for s in suite:
    total += int(s.get("tests")) - int(s.get("skipped"))
    failed += int(s.get("failures")) + int(s.get("errors"))
print(total - failed, failed)' "$report")
record python "$passed" "$failed"
[ "$failed" -eq 0 ]
