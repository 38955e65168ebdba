#!/usr/bin/env bash
# Builds the release packages with CPack, each in its own Release build folder:
#   build/packages/brasquellotherin_<version>_amd64.deb  the command line, its man page, the README
#   build/packages/brasquellotherin-<version>-win64.zip  both Windows programs, the README as text
#   build/packages/brasquellotherin-<version>-<tag>.whl  the Python module, for the Python the Linux
#                                                        build found (a tag such as cp311-cp311-linux_x86_64)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bash "$ROOT/scripts/install-deps.sh" package
out=$BUILD_ROOT/packages
mkdir -p "$out"
rm -f "$out"/brasquellotherin_*.deb "$out"/brasquellotherin-*.zip "$out"/brasquellotherin-*.whl

# package NAME FILE_PATTERN [cmake arguments...]: configures and builds build/package-NAME
# without the tests, runs CPack there and copies the package it made (FILE_PATTERN,
# with VERSION for the project version) to build/packages.
package() {
  local dir=$BUILD_ROOT/package-$1 pattern=$2
  shift 2
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRASQ_TESTS=OFF -DBRASQ_PACKAGE=ON "$@"
  cmake --build "$dir" -j "$JOBS"
  rm -rf "$dir/cpack"
  cpack --config "$dir/CPackConfig.cmake" -B "$dir/cpack"
  local version file
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
  file=${pattern/VERSION/$version}
  cp "$dir/cpack/$file" "$out/$file"
  echo "package: $out/$file"
}

package linux "brasquellotherin_VERSION_amd64.deb" -DBRASQ_PYTHON=ON
# The wheel comes from the same Release build, packed by Debian's wheel tool.
cmake --build "$BUILD_ROOT/package-linux" --target brasq_python_wheel
cp "$BUILD_ROOT"/package-linux/wheel/brasquellotherin-*.whl "$out/"
echo "package: $(ls "$out"/brasquellotherin-*.whl)"
package windows "brasquellotherin-VERSION-win64.zip" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake"
