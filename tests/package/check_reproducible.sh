#!/usr/bin/env bash
# Checks that the packages are reproducible: the amd64 Debian package and the 64-bit Windows zip
# are built again from the same sources in another build folder, later and with another umask,
# and each must be byte for byte the one of the first build (build/package and build/win32,
# brought up to date first). Neither the programs nor the manuals in them may name a build folder,
# the source folder or the machine.
#   tests/package/check_reproducible.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
again=$root/build/reproduce

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Configures and builds BUILD (a Release build without tests, with the CMake options given) and
# makes its package with TARGET.
build_package() {
  local build=$1 target=$2
  shift 2
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@" >/dev/null
  cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null
  cmake --build "$build" --target "$target" >/dev/null
}

# The umask the second build runs with: another one than this shell's.
other_umask=0077
[ "$(umask)" != 0077 ] || other_umask=0022

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Unpacks PACKAGE into DIRECTORY and prints the files to look into: the program and the manual.
unpack() {
  local package=$1 directory=$2
  mkdir -p "$directory"
  case "$package" in
    *.deb)
      dpkg-deb -x "$package" "$directory"
      zcat "$directory/usr/share/man/man1/btqcfg.1.gz" >"$directory/btqcfg.1"
      echo "$directory/usr/bin/btqcfg" "$directory/btqcfg.1"
      ;;
    *.zip)
      (cd "$directory" && cmake -E tar xf "$package")
      echo "$directory"/*/btqcfg.exe "$directory"/*/btqcfg.html
      ;;
  esac
}

# NAME FIRST_BUILD TARGET PACKAGE_FILE [CMAKE_OPTION...]
check() {
  local name=$1 first=$2 target=$3 file=$4
  shift 4
  echo "== $name"
  # Brought up to date first (nothing to do after the test command's own package stages).
  build_package "$first" "$target" "$@"
  # At least a second later, so that any time the build took in would differ.
  sleep 1
  rm -rf "$again/$name"
  (umask "$other_umask" && build_package "$again/$name" "$target" "$@")
  cmp "$first/$file" "$again/$name/$file" ||
    fail "$file differs between $first and $again/$name (umask $(umask), then $other_umask)"
  local files
  files=$(unpack "$first/$file" "$scratch/$name")
  local text
  # shellcheck disable=SC2086 # the file names hold no spaces
  for text in "$root" "$first" "$again/$name"; do
    ! grep -l -a -F -- "$text" $files || fail "$file names the folder $text"
  done
  local host
  host=$(uname -n)
  # A short host name ("vm") stands in any binary by chance; a longer one is looked for.
  if [ ${#host} -ge 6 ]; then
    # shellcheck disable=SC2086
    ! grep -l -a -F -w -- "$host" $files || fail "$file names the machine $host"
  fi
  echo "$file is the same, built twice"
}

version=$(cmake -P cmake/version.cmake)
# With the options that tests/package/check_deb.sh and tests/wine/run.sh build them with.
check deb "$root/build/package" deb "btqcfg_${version}_amd64.deb" -DBTQCFG_WERROR=OFF
scripts/ensure-tools.sh --wine
check win64-zip "$root/build/win32" zip "btqcfg-${version}-win64.zip" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DBTQCFG_WERROR=ON
rm -rf "$again"
echo "the packages are the same when built again"
