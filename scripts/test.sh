#!/usr/bin/env bash
# Builds and runs every test: unit and end-to-end tests, then all of them again built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the Debian package (built, checked with
# lintian, unpacked and run), then the Debian source package built with dpkg-buildpackage and
# checked the same way, then a short run of each fuzz target, then the Windows executable
# and its zip end to end under wine, then the builds for the other architectures (i386, arm64
# and armhf) with their tests and packages, the 32-bit Windows executable and its zip, and
# whether the packages come out the same when built again. Prints each stage's time. Ends with one line that sums up what ran: what passed and
# what was skipped, or where it failed. Exits non-zero on any failure.
#   scripts/test.sh             every stage
#   scripts/test.sh --native    the unit and end-to-end tests of the native build and of the
#                               sanitizer build alone, with the tools of --tests: no other
#                               architecture added to dpkg, no cross compilers, qemu-user or wine
set -euo pipefail
cd "$(dirname "$0")/.."

native=false
case "$#:${1-}" in
  0:) ;;
  1:--native) native=true ;;
  *) echo "usage: scripts/test.sh [--native]" >&2; exit 64 ;;
esac

# What has passed so far, for the last line, which is printed however the script ends.
summary=""
stage="the start"
passed() { summary+="${summary:+; }$1"; }
# Each stage's time on the clock, for the line before the last.
stage_times=""
sum_up() {
  local status=$?
  echo "== times: ${stage_times:-none}"
  if [ "$status" -eq 0 ]; then
    echo "== all passed: $summary"
  else
    echo "== FAILED at $stage (status $status); passed before it: ${summary:-nothing}"
  fi
}
trap sum_up EXIT

# Runs one stage, named WHAT: prints its time on the clock and the CPU time of the processes it
# ran, from which its time on a machine with fewer cores can be told.
timed() {
  local what=$1 start=$EPOCHREALTIME
  shift
  stage=$what
  echo "== $what"
  local TIMEFORMAT="== $what: %0Rs, CPU %0Us user + %0Ss system"
  time "$@"
  local took=$(( (${EPOCHREALTIME/./} - ${start/./} + 500000) / 1000000 ))
  stage_times+="${stage_times:+, }$what ${took}s"
}

tool_kinds=(--tests --arches)
$native && tool_kinds=(--tests)
timed "installing the tools" scripts/ensure-tools.sh "${tool_kinds[@]}"

# "N passed, M skipped" from JUnit reports of ctest, added up.
ctest_counts() {
  local report tests=0 skipped=0
  for report in "$@"; do
    tests=$((tests + $(grep -om1 'tests="[0-9]*"' "$report" | tr -dc 0-9)))
    skipped=$((skipped + $(grep -om1 'skipped="[0-9]*"' "$report" | tr -dc 0-9)))
  done
  echo "$((tests - skipped)) passed, $skipped skipped"
}

# As cmake --build does, CMAKE_BUILD_PARALLEL_LEVEL sets how many jobs run at once.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
for variant in test asan; do
  options=(-DBTQCFG_WERROR=ON)
  [ "$variant" = asan ] && options+=(-DBTQCFG_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  build_it() {
    cmake -S . -B "build/$variant" "${options[@]}" >/dev/null
    cmake --build "build/$variant" -j "$jobs"
  }
  timed "the $variant build" build_it
  report=$PWD/build/$variant/ctest-report.xml
  timed "the $variant tests" \
    ctest --test-dir "build/$variant" --output-on-failure -j "$jobs" --output-junit "$report"
  passed "$variant tests $(ctest_counts "$report")"
done

if $native; then
  passed "the packages, the fuzz targets, Windows and the other architectures left out (--native)"
  exit 0
fi

timed "the Debian package" tests/package/check_deb.sh build/package
passed "the Debian package"

# The source package and its binary packages as a distribution builds them, with debhelper.
timed "the Debian source package" tests/package/check_source_package.sh build/source-package
passed "the Debian source package"

timed "the fuzz targets (short run)" fuzz/run.sh
passed "the fuzz targets"

# The Windows executable, cross-built with mingw-w64, end to end under wine.
wine_log=build/wine-tests.log
mkdir -p build
wine_tests() { tests/wine/run.sh | tee "$wine_log"; }
timed "the Windows tests" wine_tests
passed "Windows scenarios $(tail -1 "$wine_log")"

# The other architectures, each built once, in Release as its package is, with its tests.
cross_build() {
  local arch=$1 toolchain=$2
  shift 2
  cmake -S . -B "build/$arch" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBTQCFG_WERROR=ON "$@" >/dev/null
  cmake --build "build/$arch" -j "$jobs"
}
timed "the i386 build" cross_build i386 i386-linux-gnu.cmake -DBUILD_TESTING=ON
timed "the arm64 build" cross_build arm64 aarch64-linux-gnu.cmake -DBUILD_TESTING=ON
timed "the armhf build" cross_build armhf arm-linux-gnueabihf.cmake -DBUILD_TESTING=ON

# Their suites: i386 natively, all but the kill sweeps under strace, which the native builds
# run; arm64 and armhf under qemu-user, the unit tests and the scripted end-to-end ones (a
# program start under qemu takes some 20 times as long: the menu suites and the sweeps are the
# native builds' business; the test programs are linked statically there, as qemu-user loses a
# dynamically linked program's child after a fork). Side by side where there are cores enough,
# each with a share of them; one after the other on a small machine, where timing-sensitive
# tests would starve.
suites=(i386 arm64 armhf)
if [ "$jobs" -ge $((3 * ${#suites[@]})) ]; then
  suite_jobs=$((jobs / ${#suites[@]}))
else
  suite_jobs=$jobs
fi
suite_tests() {
  local arch=$1 dir=build/$1
  case "$arch" in
    i386)
      ctest --test-dir "$dir" --output-on-failure -j "$suite_jobs" -E '^(CrashTest|InPlaceCrashTest)\.' \
        --output-junit "$PWD/$dir/ctest-report.xml"
      ;;
    *)
      ctest --test-dir "$dir" --output-on-failure -j "$suite_jobs" -LE e2e \
        -E '^(ManPageCheck|LayeringCheck)$|^(FaultSweepTest|PowerLossTest)\.' \
        --output-junit "$PWD/$dir/ctest-report.xml" &&
        ctest --test-dir "$dir" --output-on-failure -j "$suite_jobs" -L e2e \
          -R '^CommandLineE2eTest\.' --output-junit "$PWD/$dir/ctest-e2e-report.xml"
      ;;
  esac
}
run_suites() {
  local arch pids=() failed=()
  for arch in "${suites[@]}"; do
    if [ "$suite_jobs" -lt "$jobs" ]; then
      suite_tests "$arch" >"build/$arch/tests.log" 2>&1 &
      pids+=($!)
    else
      suite_tests "$arch" >"build/$arch/tests.log" 2>&1 || failed+=("$arch")
    fi
  done
  local i
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed+=("${suites[$i]}")
  done
  for arch in "${suites[@]}"; do
    echo "-- $arch tests"
    if [[ " ${failed[*]} " == *" $arch "* ]]; then
      cat "build/$arch/tests.log"
    else
      grep -E '^(Total Test time|[0-9]+% tests passed)' "build/$arch/tests.log"
    fi
  done
  [ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}"; return 1; }
}
timed "the tests of the other architectures" run_suites
passed "i386 tests $(ctest_counts build/i386/ctest-report.xml)"
for arch in arm64 armhf; do
  passed "$arch tests under qemu $(ctest_counts build/$arch/ctest-report.xml build/$arch/ctest-e2e-report.xml)"
done

# Their packages, made from those builds, each checked as the amd64 one is, the ARM programs
# run under qemu.
for arch in i386 arm64 armhf; do
  timed "the $arch package" tests/package/check_deb.sh --no-build "build/$arch"
done
passed "the i386, arm64 and armhf packages"

# The 32-bit Windows executable and its zip: a smoke run of the scenarios under wine (start,
# Install, Uninstall, Configure, the zip), not the whole suite again.
wine32_log=build/wine32-tests.log
wine32_tests() {
  tests/wine/run.sh --i686 menu_quits_at_once_on_five install_appends_the_entry \
    uninstall_removes_the_entry configure_saves_the_settings \
    zip_holds_the_stripped_program_and_its_documents | tee "$wine32_log"
}
timed "the 32-bit Windows smoke run" wine32_tests
passed "32-bit Windows scenarios $(tail -1 "$wine32_log")"

# The amd64 package of each way of building it and the 64-bit zip built again, later, on a tmpfs,
# as another user and with another umask, byte for byte the same as the first builds.
timed "the reproducibility of the packages" tests/package/check_reproducible.sh
passed "the packages built twice are the same"
