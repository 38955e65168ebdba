# Shared by the test stages: where builds go, and a tally of passed and failed tests.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_ROOT=${BUILD_ROOT:-$ROOT/build}
RESULTS=${BRASQ_RESULTS:-$BUILD_ROOT/results.txt}
JOBS=${JOBS:-$(nproc)}
mkdir -p "$BUILD_ROOT"

# release_build TARGET...: builds targets of the Release tree that the sample run
# uses (the command line and the fixture builder, no tests); quiet when it works,
# the whole log when it does not.
release_build() {
  local log=$BUILD_ROOT/release-build.log
  { cmake -S "$ROOT" -B "$BUILD_ROOT/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRASQ_TESTS=OFF -DBRASQ_FIXTURES=ON &&
    cmake --build "$BUILD_ROOT/release" -j "$JOBS" --target "$@"; } >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

# record STAGE PASSED FAILED
record() { echo "$1 $2 $3" >>"$RESULTS"; }

# run_ctest STAGE BUILD_DIR [ctest args...]: runs CTest and records its counts.
run_ctest() {
  local stage=$1 dir=$2; shift 2
  local log="$dir/ctest.log"
  ctest --test-dir "$dir" --output-on-failure --timeout 300 "$@" 2>&1 | tee "$log"
  local summary total failed
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  if [ -z "$summary" ]; then
    record "$stage" 0 1
    return 1
  fi
  failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
  record "$stage" $((total - failed)) "$failed"
  [ "$failed" -eq 0 ]
}
