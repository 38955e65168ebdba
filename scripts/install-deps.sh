#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when missing.
# Usage: install-deps.sh [core]   (core: only what the Linux build of the command line needs)
set -euo pipefail
core=(cmake ninja-build g++ googletest libgtest-dev libmd-dev libcli11-dev)
full=("${core[@]}" clang libclang-rt-14-dev libbenchmark-dev g++-mingw-w64-x86-64 wine64 wine xvfb xdotool
      imagemagick fonts-wqy-microhei locales)
if [ "${1:-}" = core ]; then wanted=("${core[@]}"); else wanted=("${full[@]}"); fi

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
