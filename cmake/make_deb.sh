#!/bin/sh
# Makes the Debian package BUILD/btqcfg_VERSION_ARCH.deb from what the build in BUILD installs,
# with the tools debhelper uses, from debian/control and debian/changelog: the program stripped
# as dh_strip strips it, the dependencies from dpkg-shlibdeps, the control file from
# dpkg-gencontrol (whose Installed-Size counts the files alone, so that it is the same on every
# file system), the md5sums, and dpkg-deb with root as the owner of every file. The files carry
# the time TIME (SOURCE_DATE_EPOCH, when set, wins), and the parts the modes of umask 022,
# whatever the umask of the build. Built-Using names the source packages of the static libraries
# of the C++ runtime that the program has in it (LIBRARY..., found by the compiler COMPILER).
#   make_deb.sh CMAKE SOURCE BUILD ARCH VERSION STRIP TIME MAINTAINER COMPILER [LIBRARY...]
set -eu
cmake=$1 source=$2 build=$3 arch=$4 version=$5 strip=$6 time=$7 maintainer=$8 compiler=$9
shift 9
umask 022

fail() {
  echo "make_deb.sh: $*" >&2
  exit 1
}
[ -n "$arch" ] || fail "no Debian architecture is known for this build's compiler"
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$time}"
# The tools take the architecture built for from here, which in a cross build is not the
# machine's.
export DEB_HOST_ARCH="$arch"

work=$build/deb
root=$work/btqcfg
rm -rf "$work"
mkdir -p "$root/DEBIAN" "$work/debian"
cp "$source/debian/control" "$source/debian/changelog" "$work/debian/"
DESTDIR=$root "$cmake" --install "$build" --prefix /usr >/dev/null
"$strip" --remove-section=.comment --remove-section=.note "$root/usr/bin/btqcfg"

built_using=""
for library in "$@"; do
  # shellcheck disable=SC2086 # the compiler's command line, split into its words
  path=$(realpath "$($compiler -print-file-name="$library")")
  owner=$(dpkg-query -S "$path" 2>/dev/null | sed -n '1{s/: .*//;s/,.*//;p}') ||
    fail "no installed package holds $path"
  [ -n "$owner" ] || fail "no installed package holds $path"
  source_package=$(dpkg-query -W -f '${source:Package} (= ${source:Version})' "$owner")
  case ", $built_using, " in
    *", $source_package, "*) ;;
    *) built_using="${built_using:+$built_using, }$source_package" ;;
  esac
done

cd "$work"
dpkg-shlibdeps -Tsubstvars -e"$root/usr/bin/btqcfg"
set -- -pbtqcfg -Tsubstvars -ffiles -P"$root" -v"$version" -Vmisc:Depends=
[ -z "$built_using" ] || set -- "$@" -DBuilt-Using="$built_using"
[ -z "$maintainer" ] || set -- "$@" -DMaintainer="$maintainer"
dpkg-gencontrol "$@"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
deb=$build/btqcfg_${version}_${arch}.deb
rm -f "$deb"
dpkg-deb --root-owner-group --build "$root" "$deb" >/dev/null
