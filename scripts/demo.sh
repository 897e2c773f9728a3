#!/usr/bin/env bash
# Builds the program and starts it on a demo setup under build/demo: the module's directory
# "btq", laid out as a sysop has it (the module's program BTQ.EXE, here a stand-in, and room for
# the settings file BTQ.CFG), and beside it the game's directory "vorn" with a small module list.
# The program runs in "btq", so "../vorn" is the answer to "Path to VORN": the script says so
# before the program starts, and keeps it in the terminal's title while it runs, as the menu
# clears the screen. The demo is laid out afresh at every start.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-tools.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target btqcfg

demo="$PWD/build/demo"
rm -rf "$demo"
mkdir -p "$demo/btq" "$demo/vorn"
printf 'A stand-in for the module program Beyond the Quarry.\r\n' >"$demo/btq/BTQ.EXE"
printf '%s\r\n' \
  "/srv/bbs/doors/lagoon/LAGOON.EXE * $demo/vorn/" \
  '`0Lost Lagoon' \
  "/srv/bbs/doors/tower/TOWER.EXE * $demo/vorn/" \
  '`0Clock Tower' >"$demo/vorn/3rdparty.dat"

hint='at "Path to VORN" type ../vorn'
cat <<EOF
The demo, in $demo:
  btq/   the module's directory, with its program BTQ.EXE (a stand-in); the
         program runs here and writes its settings file BTQ.CFG here
  vorn/  the game's directory, with its list of add-on modules 3rdparty.dat
Install (1) and Uninstall (2) ask for the game's directory, "Path to VORN":
type ../vorn, or the full path:
  $demo/vorn
Quit with 5.
EOF

titled=false
if [ -t 0 ] && [ -t 1 ]; then
  read -r -p "Press Enter to start the program. " _
  # The terminal's title keeps the hint in sight; the old title is saved and put back.
  printf '\033[22;0t\033]0;btqcfg demo: %s\007' "$hint"
  titled=true
fi

cd "$demo/btq"
status=0
../../release/btqcfg || status=$?
if $titled; then printf '\033[23;0t'; fi
exit "$status"
