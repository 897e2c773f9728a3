#!/usr/bin/env bash
# Builds and runs every test: unit and end-to-end tests, then all of them again built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the Debian package (built, checked with
# lintian, unpacked and run), then a short run of each fuzz target, then the Windows executable
# end to end under wine. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-tools.sh --tests

jobs=$(nproc)
for variant in test asan; do
  options=(-DBTQCFG_WERROR=ON)
  [ "$variant" = asan ] && options+=(-DBTQCFG_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  echo "== $variant build"
  cmake -S . -B "build/$variant" "${options[@]}" >/dev/null
  cmake --build "build/$variant" -j "$jobs"
  echo "== $variant tests"
  ctest --test-dir "build/$variant" --output-on-failure -j "$jobs"
done

tests/package/check_deb.sh build/package

echo "== fuzz targets (short run)"
fuzz/run.sh

# The Windows executable, cross-built with mingw-w64, end to end under wine.
tests/wine/run.sh
