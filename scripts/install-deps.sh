#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when missing.
# Usage: install-deps.sh [core|package]   (core: what the Linux tree needs with its default options and with
# BRASQ_BENCH; package: what scripts/package.sh needs; no argument: everything the test command runs)
set -euo pipefail
# The compiler and build tools, GoogleTest, the digests (libmd), the option parser (CLI11, header-only), archive
# reading (libarchive), rule files (yaml-cpp) and Google Benchmark; the build turns the built-in rules into
# a table with Python's YAML module; the tests make their own archives with Python, zip, 7z and zstd,
# compile the YARA rules they write with yara, and check jsonl records against their schema with jsonschema.
core=(cmake ninja-build g++ googletest libgtest-dev libmd-dev libcli11-dev libarchive-dev libyaml-cpp-dev
      libbenchmark-dev python3 python3-yaml zip p7zip-full zstd yara python3-jsonschema)
# The Python module: pybind11 and Python's headers build it, Debian's wheel tool packs it and venv
# checks that the wheel installs; pytest and Dask (a local cluster) test it.
python_build=(pybind11-dev python3-dev python3-wheel python3-venv)
python_test=(python3-pytest python3-distributed)
# The packages add the Windows compiler, the man page writer, and dpkg-shlibdeps (with file) for the
# .deb's dependencies.
package=("${core[@]}" g++-mingw-w64-x86-64 help2man dpkg-dev file "${python_build[@]}")
# The test command adds clang's libFuzzer and sanitizers, Wine with a virtual display and a CJK font,
# the screenshot tools, the locale for code page 936, man to render the man page, lintian, strace (to
# count a run's openings of a file), and what tests the Python module.
full=("${package[@]}" clang libclang-rt-14-dev wine64 wine xvfb xdotool imagemagick fonts-wqy-microhei fonts-wine
      locales man-db lintian strace "${python_test[@]}")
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
