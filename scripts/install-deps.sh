#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when missing.
# Usage: install-deps.sh [core|package]   (core: only what the Linux build of the command line needs;
# package: what scripts/package.sh needs)
set -euo pipefail
# MD5 (libmd) and the option parser (CLI11) are part of the command line.
core=(cmake ninja-build g++ googletest libgtest-dev libmd-dev libcli11-dev)
# The Python module: pybind11 and Python's headers build it, Debian's wheel tool packs it and venv
# checks that the wheel installs; pytest and Dask (a local cluster) test it.
python_build=(pybind11-dev python3-dev python3-wheel python3-venv)
python_test=(python3-pytest python3-distributed)
# The packages add the Windows compiler, the man page writer, and dpkg-shlibdeps (with file) for the
# .deb's dependencies.
package=("${core[@]}" g++-mingw-w64-x86-64 help2man dpkg-dev file "${python_build[@]}")
full=("${package[@]}" clang libclang-rt-14-dev libbenchmark-dev wine64 wine xvfb xdotool imagemagick
      fonts-wqy-microhei fonts-wine locales man-db "${python_test[@]}")
# What Dask recommends (pandas, numpy and theirs) is no part of what the tests use.
without_recommends=("${python_test[@]}")
case "${1:-}" in
  core) wanted=("${core[@]}") ;;
  package) wanted=("${package[@]}") ;;
  *) wanted=("${full[@]}") ;;
esac

missing=()
missing_lean=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' && continue
  if [[ " ${without_recommends[*]} " == *" $package "* ]]; then
    missing_lean+=("$package")
  else
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_lean[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]} ${missing_lean[*]}"
export DEBIAN_FRONTEND=noninteractive
# install [apt-get options...] PACKAGE...: once more after an update when the lists are stale.
install() {
  "${sudo[@]}" apt-get install -y -q "$@" || { "${sudo[@]}" apt-get update -q && "${sudo[@]}" apt-get install -y -q "$@"; }
}
[ ${#missing[@]} -eq 0 ] || install "${missing[@]}"
[ ${#missing_lean[@]} -eq 0 ] || install --no-install-recommends "${missing_lean[@]}"
