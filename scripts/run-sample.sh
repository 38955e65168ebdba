#!/usr/bin/env bash
# Builds the command-line front end, writes a small sample VB6 program with the
# project's fixture builder, and lists the functions it declares.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bash "$ROOT/scripts/install-deps.sh" core
dir=$BUILD_ROOT/release
log=$BUILD_ROOT/release-build.log
# Quiet when it works; the whole log when it does not.
{ cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRASQ_TESTS=OFF -DBRASQ_FIXTURES=ON &&
  cmake --build "$dir" -j "$JOBS" --target brasquellotherin-cli brasq-make-fixture; } >"$log" 2>&1 ||
  { cat "$log" >&2; exit 1; }
mkdir -p "$BUILD_ROOT/sample"
"$dir/tests/fixtures/brasq-make-fixture" "$BUILD_ROOT/sample/sample.exe"
"$dir/app/brasquellotherin-cli" "$@" "$BUILD_ROOT/sample/sample.exe"
