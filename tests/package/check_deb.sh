#!/usr/bin/env bash
# Makes the Debian package from a release build with the target deb, checks it with lintian,
# unpacks it with dpkg-deb -x into a scratch folder and runs the unpacked program there: its
# --version, a scripted install into a game's list, its manual page (tests/man_page_check.sh)
# and its bash completion. With --no-build, the package is made from BUILD_DIR as it is, a
# Release build of any architecture (a cross build's program runs through the emulator it
# names). With --package, PACKAGE is checked as it is, one built for this machine (as
# dpkg-buildpackage builds it).
#   tests/package/check_deb.sh [--no-build] [BUILD_DIR]
#   tests/package/check_deb.sh --package PACKAGE
set -euo pipefail
cd "$(dirname "$0")/../.."
rebuild=1
given=""
case "${1:-}" in
  --no-build)
    rebuild=0
    shift
    ;;
  --package)
    given=$2
    ;;
esac
build=${1:-build/package}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

emulator=""
if [ -n "$given" ]; then
  deb=$given
  version=$(dpkg-deb -f "$deb" Version)
  arch=$(dpkg-deb -f "$deb" Architecture)
else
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
  [ -f "${debs[0]}" ] && [ ${#debs[@]} -eq 1 ] ||
    fail "the target deb made: $(ls "$build"/*.deb 2>/dev/null)"
  deb=${debs[0]}
  arch=$(dpkg-deb -f "$deb" Architecture)
  emulator=$(sed -n 's/^BTQCFG_EMULATOR:INTERNAL=//p' "$build/CMakeCache.txt")
fi
[ "$(basename "$deb")" = "btqcfg_${version}_${arch}.deb" ] ||
  fail "$(basename "$deb") is not named for its version $version and architecture $arch"

echo "== lintian $deb"
# Every tag fails the check, down to the pedantic ones, but for the notes of misspelt words in
# the program: pieces of its own texts that the compiler keeps side by side, which read as one
# word (doc/packaging.md). They are printed for the record.
report=$(lintian -I --pedantic --tag-display-limit 0 "$deb" 2>&1) || fail "lintian failed: $report"
tags=$(grep -E '^[EWIPX]: ' <<<"$report" || true)
if [ -n "$tags" ]; then
  echo "$tags"
  ! grep -v '^I: btqcfg: spelling-error-in-binary ' <<<"$tags" >/dev/null ||
    fail "lintian reports more than the misspelt words of the texts' pieces"
fi

echo "== fields"
# A program with libstdc++ and libgcc in it says so in Built-Using, with the source packages of
# the compiler's runtime; one without depends on the system's libstdc++6.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
program=$scratch/root/usr/bin/btqcfg
depends=$(dpkg-deb -f "$deb" Depends)
built_using=$(dpkg-deb -f "$deb" Built-Using)
if readelf -d "$program" | grep -q 'NEEDED.*\[libstdc++\.so'; then
  [[ "$depends" == *libstdc++6* ]] || fail "the program needs libstdc++, the package depends on $depends"
  [ -z "$built_using" ] || fail "a program without the runtime in it is Built-Using $built_using"
else
  [[ "$built_using" =~ ^gcc-[0-9]+(-cross)?\ \(=\ [^\)]+\)$ ]] ||
    fail "the program has the C++ runtime in it, and Built-Using says '$built_using'"
fi
# Stripped as Debian strips it: without the compiler's notes.
! readelf -S "$program" | grep -q '\.comment' || fail "the program keeps its .comment section"

echo "== contents"
listing=$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}')
for expected in \
  "-rwxr-xr-x root/root ./usr/bin/btqcfg" \
  "-rw-r--r-- root/root ./usr/share/man/man1/btqcfg.1.gz" \
  "-rw-r--r-- root/root ./usr/share/bash-completion/completions/btqcfg" \
  "-rw-r--r-- root/root ./usr/share/ansible/plugins/modules/btqcfg.py" \
  "-rw-r--r-- root/root ./usr/share/doc/btqcfg/copyright" \
  "-rw-r--r-- root/root ./usr/share/doc/btqcfg/changelog.gz"; do
  grep -qxF -- "$expected" <<<"$listing" || fail "the package lacks '$expected':
$listing"
done
# The package's changelog is that of the source package, whose latest entry is the release the
# version is, or comes after.
zcat "$scratch/root/usr/share/doc/btqcfg/changelog.gz" | cmp -s - debian/changelog ||
  fail "the package's changelog is not debian/changelog"
released=$(sed -n '1s/^btqcfg (\([^)]*\)).*/\1/p' debian/changelog)
case "$version" in
  "$released" | "$released"+*) ;;
  *) fail "the changelog's latest entry, $released, is not the release of version $version" ;;
esac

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
