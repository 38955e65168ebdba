#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when missing.
# Usage: install-deps.sh [core|package]   (core: only what the Linux build of the command line needs;
# package: what scripts/package.sh needs)
set -euo pipefail
# MD5 (libmd) and the option parser (CLI11) are part of the command line.
core=(cmake ninja-build g++ googletest libgtest-dev libmd-dev libcli11-dev)
# The packages add the Windows compiler, the man page writer, and dpkg-shlibdeps (with file) for the
# .deb's dependencies.
package=("${core[@]}" g++-mingw-w64-x86-64 help2man dpkg-dev file)
full=("${package[@]}" clang libclang-rt-14-dev libbenchmark-dev wine64 wine xvfb xdotool imagemagick
      fonts-wqy-microhei fonts-wine locales man-db)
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
