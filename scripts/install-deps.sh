#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when missing.
# Usage: install-deps.sh [core|package]   (core: what the Linux tree needs with its default options and with
# BRASQ_BENCH; package: what scripts/package.sh needs; no argument: everything the test command runs)
set -euo pipefail
# The compiler and build tools, GoogleTest, MD5 (libmd), the option parser (CLI11, header-only) and Google
# Benchmark.
core=(cmake ninja-build g++ googletest libgtest-dev libmd-dev libcli11-dev libbenchmark-dev)
# The packages add the Windows compiler, the man page writer, and dpkg-shlibdeps (with file) for the
# .deb's dependencies.
package=("${core[@]}" g++-mingw-w64-x86-64 help2man dpkg-dev file)
# The test command adds clang's libFuzzer and sanitizers, Wine with a virtual display and a CJK font,
# the screenshot tools, the locale for code page 936, man to render the man page, and lintian.
full=("${package[@]}" clang libclang-rt-14-dev wine64 wine xvfb xdotool imagemagick fonts-wqy-microhei fonts-wine
      locales man-db lintian)
case "${1:-}" in
  core) wanted=("${core[@]}") ;;
  package) wanted=("${package[@]}") ;;
  *) wanted=("${full[@]}") ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get install -y -q "${missing[@]}"; then
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q "${missing[@]}"
fi
