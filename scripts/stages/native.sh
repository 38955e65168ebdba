#!/usr/bin/env bash
# The Linux tree: the programs, the unit and command-line tests and the
# benchmarks, built once; the package stage makes the .deb from this tree.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
configure_native || { record native 0 1; exit 1; }
cmake --build "$NATIVE_DIR" -j "$JOBS" || { record native 0 1; exit 1; }
run_ctest native "$NATIVE_DIR" -j "$JOBS"
