#!/usr/bin/env bash
# Checks that the packages are reproducible: the amd64 Debian package of the target deb, the one
# dpkg-buildpackage makes (with its -dbgsym package) and the 64-bit Windows zip are each built
# twice from the same sources, the second time later, in another folder on another file system
# type (a tmpfs), by another user (nobody) and with another umask, and each must be byte for
# byte the one of the first build (build/package, build/win32 and
# build/reproduce/source-package; the first two brought up to date first). Neither the programs
# nor the manuals in them may name a build folder, the source folder or the machine. The zips,
# the 32-bit one too where build/win32-i686 holds it, must list their members in the order of
# their names and record no owner.
# The tmpfs and the other user need root: without it the second builds run as this user on this
# file system, and the script says so.
#   tests/package/check_reproducible.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
version=$(cmake -P cmake/version.cmake)
released=$(sed -n '1s/^btqcfg (\([^)]*\)).*/\1/p' debian/changelog)
arch=$(dpkg --print-architecture)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The umask the second builds run with: another one than this shell's.
other_umask=0077
[ "$(umask)" != 0077 ] || other_umask=0022

scratch=$(mktemp -d)
# Where the second builds run: a tmpfs, with the sources bound into it read-only, so that the
# other user reaches them wherever the checkout lies.
again=$(mktemp -d /tmp/btqcfg-reproduce.XXXXXX)
chmod 0755 "$again"
mounted=()
clean_up() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[$i]}" || true; done
  rm -rf "$scratch" "$again"
}
trap clean_up EXIT

other=()
sources=$root
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=4g,mode=0755 btqcfg-reproduce "$again"; then
  mounted+=("$again")
  mkdir "$again/sources"
  mount --bind "$root" "$again/sources" && mounted+=("$again/sources")
  mount -o remount,bind,ro "$again/sources"
  install -d -o nobody -g "$(id -gn nobody)" "$again/home" "$again/builds"
  # git reads a repository of another owner only when told that it is safe.
  other=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups
    env HOME="$again/home" GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory
    GIT_CONFIG_VALUE_0='*')
  if "${other[@]}" test -r "$again/sources/CMakeLists.txt"; then
    sources=$again/sources
    echo "the second builds run on a tmpfs as nobody, with umask $other_umask"
  else
    echo "nobody cannot read the sources: the second builds run on a tmpfs as $(id -un)"
    other=()
  fi
else
  echo "not root, or no tmpfs: the second builds run in $again on this file system as $(id -un)"
  mkdir "$again/builds"
fi
builds=$again/builds

# Runs the command as the other user, with the other umask.
as_other() {
  "${other[@]}" bash -c 'umask "$0" && exec "$@"' "$other_umask" "$@"
}

# Configures and builds BUILD from SOURCES (a Release build without tests, with the CMake
# options given) and makes its package with TARGET; as the other user when RUN is as_other.
build_package() {
  local run=$1 sources=$2 build=$3 target=$4
  shift 4
  $run cmake -S "$sources" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@" \
    >/dev/null
  $run cmake --build "$build" -j "$jobs" >/dev/null
  $run cmake --build "$build" --target "$target" >/dev/null
}

# Builds the binary packages as dpkg-buildpackage does in OUT from a copy of SOURCES, without
# the tests, which change nothing in them; as the other user when RUN is as_other.
build_source_package() {
  local run=$1 sources=$2 out=$3
  $run rm -rf "$out"
  $run "$sources/tests/package/copy_sources.sh" "$out/btqcfg-$released"
  (cd "$out/btqcfg-$released" &&
    $run env DEB_BUILD_OPTIONS="nocheck parallel=$jobs" DEB_BUILD_PROFILES=nocheck \
      dpkg-buildpackage -us -uc -b >"$out/build.log" 2>&1) ||
    { tail -30 "$out/build.log"; fail "dpkg-buildpackage failed in $out"; }
}

# Unpacks PACKAGE into DIRECTORY and prints the files to look into: the program and the manual.
unpack() {
  local package=$1 directory=$2
  mkdir -p "$directory"
  case "$package" in
    *-dbgsym_*.deb)
      dpkg-deb -x "$package" "$directory"
      find "$directory" -type f -name '*.debug'
      ;;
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

# Compares FILE of the builds in FIRST and SECOND (named NAME), and looks into it for the
# folders and the machine.
compare() {
  local name=$1 first=$2 second=$3 file=$4
  if ! cmp "$first/$file" "$second/$file"; then
    case "$file" in
      *.deb) diff <(dpkg-deb -I "$first/$file") <(dpkg-deb -I "$second/$file") || true ;;
      *.zip) diff <(unzip -Z -v "$first/$file") <(unzip -Z -v "$second/$file") | head -20 || true ;;
    esac
    fail "$file differs between $first and $second (umask $(umask), then $other_umask)"
  fi
  local files
  files=$(unpack "$first/$file" "$scratch/$name")
  local text
  # shellcheck disable=SC2086 # the file names hold no spaces
  for text in "$root" "$first" "$second" "$again"; do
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

# NAME FIRST_BUILD TARGET PACKAGE_FILE [CMAKE_OPTION...]
check() {
  local name=$1 first=$2 target=$3 file=$4
  shift 4
  echo "== $name"
  # Brought up to date first (nothing to do after the test command's own package stages).
  build_package "" "$root" "$first" "$target" "$@"
  # At least a second later, so that any time the build took in would differ.
  sleep 1
  build_package as_other "$sources" "$builds/$name" "$target" "$@"
  compare "$name" "$first" "$builds/$name" "$file"
}

# A zip's members in the order of their names, and no owner recorded for any.
check_zip_members() {
  local zip=$1 names
  names=$(unzip -Z1 "$zip")
  [ "$names" = "$(LC_ALL=C sort <<<"$names")" ] ||
    fail "$(basename "$zip") lists its members out of the order of their names: $names"
  ! unzip -Z -v "$zip" | grep -q 'UID/GID' || fail "$(basename "$zip") records an owner"
  echo "$(basename "$zip") lists its members by name, without an owner"
}

# With the options that tests/package/check_deb.sh and tests/wine/run.sh build them with.
check deb "$root/build/package" deb "btqcfg_${version}_amd64.deb" -DBTQCFG_WERROR=OFF

echo "== source-package"
build_source_package "" "$root" "$root/build/reproduce/source-package"
sleep 1
build_source_package as_other "$sources" "$builds/source-package"
for file in "btqcfg_${released}_$arch.deb" "btqcfg-dbgsym_${released}_$arch.deb"; do
  compare "source-package-${file%%_*}" "$root/build/reproduce/source-package" \
    "$builds/source-package" "$file"
done

scripts/ensure-tools.sh --wine
check win64-zip "$root/build/win32" zip "btqcfg-${version}-win64.zip" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DBTQCFG_WERROR=ON
check_zip_members "$root/build/win32/btqcfg-${version}-win64.zip"
zip32=$root/build/win32-i686/btqcfg-${version}-win32.zip
if [ -f "$zip32" ]; then
  check_zip_members "$zip32"
else
  echo "no $zip32 (tests/wine/run.sh --i686 makes it): its members are not looked at"
fi
rm -rf "$root/build/reproduce"
echo "the packages are the same when built again"
