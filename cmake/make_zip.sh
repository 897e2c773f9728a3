#!/bin/sh
# Makes the Windows zip BUILD/NAME.zip from what the build in BUILD installs: the members in the
# folder NAME, the program stripped with STRIP, which writes the time TIME into the exe's header
# (the link itself writes none), every member with that time (SOURCE_DATE_EPOCH, when set, wins)
# as UTC, which is the one a zip holds, the modes of umask 022, and in the order of their names.
# Neither the owner nor any other extra field of the file system is recorded (zip -X): two builds
# of one commit give the same bytes by whatever user and on whatever file system they run.
#   make_zip.sh CMAKE BUILD NAME STRIP TIME
set -eu
cmake=$1 build=$2 name=$3 strip=$4 time=$5
umask 022
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$time}"
export TZ=UTC

work=$build/zip
rm -rf "$work"
mkdir -p "$work"
"$cmake" --install "$build" --prefix "$work/$name" >/dev/null
"$strip" "$work/$name/btqcfg.exe"
find "$work" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
zip=$build/$name.zip
rm -f "$zip"
cd "$work"
find "$name" -type f | LC_ALL=C sort | zip -q -X -@ "$zip"
