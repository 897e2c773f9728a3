#!/usr/bin/env bash
# Builds the Debian source package and its binary packages as a distribution builds them:
# dpkg-buildpackage in a copy of the sources (debhelper's CMake build of type None with the flags
# of dpkg-buildflags, the unit tests in dh_auto_test). Checks the source package, the binary
# packages and the .changes with lintian, every tag failing the check down to the pedantic ones
# but for the notes of the texts' pieces (see tests/package/check_deb.sh); checks that the
# program takes the C++ runtime from the system and that a -dbgsym package comes with it; then
# checks the package as tests/package/check_deb.sh checks one: unpacked and run. The packages
# and the build's log stay in OUT_DIR.
#   tests/package/check_source_package.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(realpath -m "${1:-build/source-package}")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

version=$(sed -n '1s/^btqcfg (\([^)]*\)).*/\1/p' debian/changelog)
arch=$(dpkg --print-architecture)
rm -rf "$out"
tests/package/copy_sources.sh "$out/btqcfg-$version"

echo "== dpkg-buildpackage (the log: $out/build.log)"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
(cd "$out/btqcfg-$version" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc) \
  >"$out/build.log" 2>&1 || { tail -40 "$out/build.log"; fail "dpkg-buildpackage failed"; }
grep -E '^[0-9]+% tests passed' "$out/build.log" || fail "dh_auto_test ran no tests"
for file in "btqcfg_$version.dsc" "btqcfg_$version.tar.xz" "btqcfg_${version}_$arch.deb" \
  "btqcfg-dbgsym_${version}_$arch.deb" "btqcfg_${version}_$arch.changes"; do
  [ -f "$out/$file" ] || fail "dpkg-buildpackage made no $file: $(ls "$out")"
done

changes=$out/btqcfg_${version}_$arch.changes
echo "== lintian $changes"
report=$(lintian -I --pedantic --tag-display-limit 0 "$changes" 2>&1) ||
  fail "lintian failed: $report"
tags=$(grep -E '^[EWIPX]: ' <<<"$report" || true)
if [ -n "$tags" ]; then
  echo "$tags"
  ! grep -v '^I: btqcfg: spelling-error-in-binary ' <<<"$tags" >/dev/null ||
    fail "lintian reports more than the misspelt words of the texts' pieces"
fi

echo "== the C++ runtime"
deb=$out/btqcfg_${version}_$arch.deb
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/bin/btqcfg >"$out/btqcfg"
readelf -d "$out/btqcfg" | grep -q 'NEEDED.*\[libstdc++\.so' ||
  fail "the program built as a distribution builds it has the C++ runtime in it"
dpkg-deb -f "$deb" Depends | grep -q 'libstdc++6' || fail "the package does not depend on libstdc++6"

tests/package/check_deb.sh --package "$deb"
