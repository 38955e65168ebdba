#!/usr/bin/env bash
# Builds the release packages with CPack from the two trees the test command
# tests (build/native and build/windows, see lib.sh), building in them only
# what a package holds; after the test command nothing is left to build:
#   build/packages/brasquellotherin_<version>_amd64.deb  the command line, its man page, the README and guides
#   build/packages/brasquellotherin-<version>-win64.zip  both Windows programs, the README, guides and licence as text
#   build/packages/brasquellotherin-<version>-<tag>.whl  the Python module, for the Python the Linux tree
#                                                        found (a tag such as cp311-cp311-linux_x86_64)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bash "$ROOT/scripts/install-deps.sh" package
out=$BUILD_ROOT/packages
mkdir -p "$out"
rm -f "$out"/brasquellotherin_*.deb "$out"/brasquellotherin-*.zip "$out"/brasquellotherin-*.whl

# package DIR FILE_PATTERN: builds what the package of tree DIR holds, runs
# CPack there and copies the package it made (FILE_PATTERN, with VERSION for
# the project version) to build/packages.
package() {
  local dir=$1 pattern=$2
  cmake --build "$dir" -j "$JOBS" --target brasq_package_contents
  rm -rf "$dir/cpack"
  cpack --config "$dir/CPackConfig.cmake" -B "$dir/cpack"
  local version file
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
  file=${pattern/VERSION/$version}
  cp "$dir/cpack/$file" "$out/$file"
  echo "package: $out/$file"
}

configure native
package "$NATIVE_DIR" "brasquellotherin_VERSION_amd64.deb"
# The wheel comes from the same tree, packed by Debian's wheel tool.
cmake --build "$NATIVE_DIR" -j "$JOBS" --target brasq_python_wheel
cp "$NATIVE_DIR"/wheel/brasquellotherin-*.whl "$out/"
echo "package: $(ls "$out"/brasquellotherin-*.whl)"
configure windows
package "$WINDOWS_DIR" "brasquellotherin-VERSION-win64.zip"
