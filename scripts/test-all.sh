#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch and runs every test:
# the Linux unit and command-line tests, the Python module's tests (the Dask
# example among them), the same C++ tests under ASan/UBSan, a fuzz run, the
# Windows build under Wine, and the release packages. Ends with "N passed, N failed".
set -uo pipefail
source "$(dirname "$0")/lib.sh"

bash "$ROOT/scripts/install-deps.sh" || { echo "0 passed, 1 failed"; exit 1; }
: >"$RESULTS"

for stage in native python sanitize fuzz windows package; do
  echo "==== $stage ===="
  script=$ROOT/scripts/stages/$stage.sh
  if [ -f "$script" ]; then
    bash "$script" || true
  else
    record "$stage" 0 1
  fi
done

echo "==== summary ===="
awk '{ passed += $2; failed += $3; printf "  %-9s %d passed, %d failed\n", $1, $2, $3 }
     END { printf "%d passed, %d failed\n", passed, failed; exit failed > 0 }' "$RESULTS"
