#!/usr/bin/env bash
# Builds the Debian package with CPack from a release build, checks it with lintian (no errors),
# unpacks it with dpkg-deb -x into a scratch folder and runs the unpacked program there: its
# --version, a scripted install into a game's list, and its manual page (tests/man_page_check.sh).
# With --no-build, the package is made from BUILD_DIR as it is, a Release build of any
# architecture (a cross build's program runs through the emulator it names).
#   tests/package/check_deb.sh [--no-build] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
rebuild=1
if [ "${1:-}" = --no-build ]; then
  rebuild=0
  shift
fi
build=${1:-build/package}


fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ "$rebuild" -eq 1 ]; then
  echo "== package build"
  # As a packager builds it; warnings are the test builds' business.
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBTQCFG_WERROR=OFF \
    >/dev/null
  cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null
fi
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt" ||
  fail "$build is no Release build"
version=$(sed -n 's/^BTQCFG_BUILT_VERSION:INTERNAL=//p' "$build/CMakeCache.txt")
rm -f "$build"/btqcfg_*.deb
cmake --build "$build" --target deb >/dev/null
debs=("$build"/btqcfg_"${version}"_*.deb)
[ -f "${debs[0]}" ] && [ ${#debs[@]} -eq 1 ] || fail "cpack made: $(ls "$build"/*.deb 2>/dev/null)"
deb=${debs[0]}
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "btqcfg_${version}_${arch}.deb" ] ||
  fail "$(basename "$deb") is not named for its architecture $arch"
emulator=$(sed -n 's/^BTQCFG_EMULATOR:INTERNAL=//p' "$build/CMakeCache.txt")

echo "== lintian $deb"
# Errors and warnings fail the check; notes (I:) are printed for the record.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian reports errors or warnings"

echo "== contents"
listing=$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}')
for expected in \
  "-rwxr-xr-x root/root ./usr/bin/btqcfg" \
  "-rw-r--r-- root/root ./usr/share/man/man1/btqcfg.1.gz" \
  "-rw-r--r-- root/root ./usr/share/bash-completion/completions/btqcfg" \
  "-rw-r--r-- root/root ./usr/share/doc/btqcfg/copyright" \
  "-rw-r--r-- root/root ./usr/share/doc/btqcfg/changelog.gz"; do
  grep -qxF -- "$expected" <<<"$listing" || fail "the package lacks '$expected':
$listing"
done
# The package's changelog is that of the source package, whose latest entry is the release the
# version is, or comes after.
released=$(sed -n '1s/^btqcfg (\([^)]*\)).*/\1/p' debian/changelog)
case "$version" in
  "$released" | "$released"+*) ;;
  *) fail "the changelog's latest entry, $released, is not the release of version $version" ;;
esac

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
program=$scratch/root/usr/bin/btqcfg
# The program is built for the processor the package names.
header=$(readelf -h "$program")
case "$arch" in
  amd64) expected="ELF64 X86-64" ;;
  i386) expected="ELF32 Intel 80386" ;;
  arm64) expected="ELF64 AArch64" ;;
  armhf) expected="ELF32 ARM hard-float" ;;
  *) fail "no check for the architecture $arch" ;;
esac
got="$(awk -F: '/Class:/ {print $2}' <<<"$header" | tr -d ' ') $(
  awk -F: '/Machine:/ {sub(/^ +/, "", $2); sub(/Advanced Micro Devices /, "", $2); print $2}' <<<"$header")"
if grep -q 'hard-float ABI' <<<"$header"; then got+=" hard-float"; fi
[ "$got" = "$expected" ] || fail "the $arch package's program is $got"
if [ -n "$emulator" ]; then
  # The program of another processor, started through the emulator as a file of its own, so
  # that the manual page check can start it too.
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$emulator" "$program" >"$scratch/btqcfg-under-emulator"
  chmod +x "$scratch/btqcfg-under-emulator"
  program=$scratch/btqcfg-under-emulator
fi

echo "== the unpacked $arch program${emulator:+ under $emulator}"
got=$("$program" --version)
[ "${got%%$'\n'*}" = "btqcfg $version" ] || fail "--version printed '$got'"

mkdir "$scratch/btq" "$scratch/vorn"
printf 'MZ' >"$scratch/btq/BTQ.EXE"
printf 'SOME.EXE\r\n`0Some Module\r\n' >"$scratch/vorn/3rdparty.dat"
status=0
out=$(cd / && "$program" -C "$scratch/btq" install "$scratch/vorn") || status=$?
[ "$status" -eq 0 ] || fail "install ended with status $status: $out"
[ "$out" = "Beyond the quarry is now installed!" ] || fail "install printed '$out'"
real_btq=$(realpath "$scratch/btq")
cmp -s "$scratch/vorn/3rdparty.dat" \
  <(printf 'SOME.EXE\r\n`0Some Module\r\n%s/BTQ.EXE * %s/\r\n`0Beyond The Quarry\r\n' \
    "$real_btq" "$scratch/vorn") ||
  fail "the list holds: $(od -c "$scratch/vorn/3rdparty.dat" | head -8)"

zcat "$scratch/root/usr/share/man/man1/btqcfg.1.gz" >"$scratch/btqcfg.1"
check=$(tests/man_page_check.sh "$program" "$scratch/btqcfg.1") ||
  fail "the packaged manual page: $check"

check=$(bash tests/completion_check.sh "$program" \
  "$scratch/root/usr/share/bash-completion/completions/btqcfg") ||
  fail "the packaged bash completion: $check"

echo "the package $(basename "$deb") is built, lint-checked, unpacked and runs"
