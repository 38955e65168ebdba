# Shared by the test stages: where builds go, the build trees the stages share,
# and the tally of test cases passed, failed and skipped.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_ROOT=${BUILD_ROOT:-$ROOT/build}
RESULTS=${BRASQ_RESULTS:-$BUILD_ROOT/results.txt}
JOBS=${JOBS:-$(nproc)}
mkdir -p "$BUILD_ROOT"

# The two trees that are tested and then packaged, each built once: the Linux
# tree (build/native: tests, benchmarks and the .deb) and the Windows tree
# (build/windows: tests under Wine and the zip). The packages are made from
# the very programs the tests ran.
NATIVE_DIR=$BUILD_ROOT/native
WINDOWS_DIR=$BUILD_ROOT/windows

# Every tree of the test command compiles its files several to a unit (CMake's
# unity build): most of a file's compile time goes to the headers it reads,
# so the trees build in about half the processor time. A tree configured by
# hand compiles each file alone, which catches a missing include. Their debug
# information is line tables only (-g1): a stack trace keeps its files and
# lines, for a fifth less compile time; the packages are stripped anyway.
TREE_FLAGS=(-DCMAKE_UNITY_BUILD=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_DEBUG=-g1")

# configure_native, configure_windows: configure a shared tree with the options
# every stage and scripts/package.sh agree on; quiet when nothing changed.
configure_native() {
  cmake -S "$ROOT" -B "$NATIVE_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRASQ_BENCH=ON -DBRASQ_PACKAGE=ON \
    "${TREE_FLAGS[@]}" >"$BUILD_ROOT/configure-native.log" 2>&1 || { cat "$BUILD_ROOT/configure-native.log" >&2; return 1; }
}
configure_windows() {
  cmake -S "$ROOT" -B "$WINDOWS_DIR" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRASQ_PACKAGE=ON "${TREE_FLAGS[@]}" \
    >"$BUILD_ROOT/configure-windows.log" 2>&1 || { cat "$BUILD_ROOT/configure-windows.log" >&2; return 1; }
}

# release_build TARGET...: builds targets of the Release tree that the sample run
# uses (the command line and the fixture builder, no tests); quiet when it works,
# the whole log when it does not.
release_build() {
  local log=$BUILD_ROOT/release-build.log
  { cmake -S "$ROOT" -B "$BUILD_ROOT/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRASQ_TESTS=OFF -DBRASQ_FIXTURES=ON &&
    cmake --build "$BUILD_ROOT/release" -j "$JOBS" --target "$@"; } >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

# record STAGE PASSED FAILED [SKIPPED]: one line of the summary's tally, in test
# cases (or, for a stage of checks, in checks).
record() { echo "$1 $2 $3 ${4:-0}" >>"$RESULTS"; }

# count_cases REPORT...: "PASSED FAILED SKIPPED" over the <testcase> elements of
# JUnit XML reports (GoogleTest's --gtest_output=xml, pytest's --junitxml): a
# case is failed when it holds a <failure> or an <error>, skipped when it holds
# a <skipped>. Elements are split at "<", since a report may be one long line.
count_cases() {
  cat "$@" 2>/dev/null | awk 'BEGIN { RS = "<" }
    function finish() { if (open) count[state]++; open = 0 }
    /^testcase[ \t\n\/>]/ { finish(); open = 1; state = "passed"; next }
    /^(failure|error)[ \t\n\/>]/ { if (open) state = "failed"; next }
    /^skipped[ \t\n\/>]/ { if (open && state != "failed") state = "skipped"; next }
    END { finish(); printf "%d %d %d\n", count["passed"], count["failed"], count["skipped"] }'
}

# run_ctest STAGE BUILD_DIR [ctest args...]: runs CTest and records the cases
# that its test executables report (BUILD_DIR/test-reports/NAME.xml). A test
# that failed without a failed case in its report (a crash, a sanitizer's report
# at exit, a time-out, no report at all) counts as one failure more.
run_ctest() {
  local stage=$1 dir=$2; shift 2
  local log=$dir/ctest.log reports=$dir/test-reports
  rm -rf "$reports"
  mkdir -p "$reports"
  ctest --test-dir "$dir" --output-on-failure --timeout 300 "$@" 2>&1 | tee "$log"
  if ! grep -qE 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log"; then
    record "$stage" 0 1
    return 1
  fi
  local passed failed skipped name
  read -r passed failed skipped < <(count_cases "$reports"/*.xml)
  for name in $(awk '/The following tests FAILED:/ { on = 1; next }
                     on && /^[[:space:]]+[0-9]+ - / { print $3; next }
                     { on = 0 }' "$log"); do
    if [ "$(count_cases "$reports/$name.xml" | cut -d' ' -f2)" = 0 ]; then
      echo "$stage: $name failed outside its cases (see its output above)" >&2
      failed=$((failed + 1))
    fi
  done
  record "$stage" "$passed" "$failed" "$skipped"
  [ "$failed" -eq 0 ]
}
