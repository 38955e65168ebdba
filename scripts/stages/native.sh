#!/usr/bin/env bash
# Linux build with the unit and command-line tests.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
dir=$BUILD_ROOT/native
cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRASQ_BENCH=ON || { record native 0 1; exit 1; }
cmake --build "$dir" -j "$JOBS" || { record native 0 1; exit 1; }
run_ctest native "$dir" -j "$JOBS"
