# Shared by the test stages: where builds go, the build trees the stages share,
# and the tally of test cases passed, failed and skipped.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_ROOT=${BUILD_ROOT:-$ROOT/build}
RESULTS=${BRASQ_RESULTS:-$BUILD_ROOT/results.txt}
JOBS=${JOBS:-$(nproc)}
mkdir -p "$BUILD_ROOT"

# Every tree is a configure preset of CMakePresets.json, built in
# $BUILD_ROOT/PRESET: the one place that says how each tree is configured.
# The two trees that are tested and then packaged are each built once: the
# Linux tree (build/native: tests and the .deb) and the Windows tree
# (build/windows: tests under Wine and the zip). The packages are made from the
# very programs the tests ran.
NATIVE_DIR=$BUILD_ROOT/native
WINDOWS_DIR=$BUILD_ROOT/windows

# configure PRESET: configures (or brings up to date) the tree of PRESET in
# $BUILD_ROOT/PRESET; quiet when it works, the whole log when it does not.
configure() {
  local log=$BUILD_ROOT/configure-$1.log
  cmake -S "$ROOT" --preset "$1" -B "$BUILD_ROOT/$1" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

# release_build TARGET...: builds targets of the Release tree that the sample run
# uses (the command line and the fixture builder, no tests); quiet when it works,
# the whole log when it does not.
release_build() {
  local log=$BUILD_ROOT/release-build.log
  { configure release && cmake --build "$BUILD_ROOT/release" -j "$JOBS" --target "$@"; } >"$log" 2>&1 ||
    { cat "$log" >&2; return 1; }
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
