#!/usr/bin/env bash
# Builds the command-line front end, writes a small sample VB6 program with the
# project's fixture builder, and lists the functions it declares.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bash "$ROOT/scripts/install-deps.sh" core
release_build brasquellotherin-cli brasq-make-fixture
dir=$BUILD_ROOT/release
mkdir -p "$BUILD_ROOT/sample"
"$dir/tests/fixtures/brasq-make-fixture" "$BUILD_ROOT/sample/sample.exe"
"$dir/app/brasquellotherin-cli" "$@" "$BUILD_ROOT/sample/sample.exe"
