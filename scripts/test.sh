#!/usr/bin/env bash
# Builds and runs every test: unit and end-to-end tests, then all of them again built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the Debian package (built, checked with
# lintian, unpacked and run), then a short run of each fuzz target, then the Windows executable
# and its zip end to end under wine. Ends with one line that sums up what ran: what passed and
# what was skipped, or where it failed. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

# What has passed so far, for the last line, which is printed however the script ends.
summary=""
stage="the start"
passed() { summary+="${summary:+; }$1"; }
sum_up() {
  local status=$?
  if [ "$status" -eq 0 ]; then
    echo "== all passed: $summary"
  else
    echo "== FAILED at $stage (status $status); passed before it: ${summary:-nothing}"
  fi
}
trap sum_up EXIT

stage="installing the tools"
scripts/ensure-tools.sh --tests

# "N passed, M skipped" from a JUnit report of ctest.
ctest_counts() {
  local report=$1 tests skipped
  tests=$(grep -om1 'tests="[0-9]*"' "$report" | tr -dc 0-9)
  skipped=$(grep -om1 'skipped="[0-9]*"' "$report" | tr -dc 0-9)
  echo "$((tests - skipped)) passed, $skipped skipped"
}

# As cmake --build does, CMAKE_BUILD_PARALLEL_LEVEL sets how many jobs run at once.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
for variant in test asan; do
  options=(-DBTQCFG_WERROR=ON)
  [ "$variant" = asan ] && options+=(-DBTQCFG_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  stage="the $variant build"
  echo "== $variant build"
  cmake -S . -B "build/$variant" "${options[@]}" >/dev/null
  cmake --build "build/$variant" -j "$jobs"
  stage="the $variant tests"
  echo "== $variant tests"
  report=$PWD/build/$variant/ctest-report.xml
  ctest --test-dir "build/$variant" --output-on-failure -j "$jobs" --output-junit "$report"
  passed "$variant tests $(ctest_counts "$report")"
done

stage="the Debian package"
tests/package/check_deb.sh build/package
passed "the Debian package"

stage="the fuzz targets"
echo "== fuzz targets (short run)"
fuzz/run.sh
passed "the fuzz targets"

# The Windows executable, cross-built with mingw-w64, end to end under wine.
stage="the Windows tests"
wine_log=build/wine-tests.log
mkdir -p build
tests/wine/run.sh | tee "$wine_log"
passed "Windows scenarios $(tail -1 "$wine_log")"
