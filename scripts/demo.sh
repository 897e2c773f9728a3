#!/usr/bin/env bash
# Builds the program and starts it on a demo setup under build/demo: a program directory "btq"
# (where the settings file is written) and a host game directory "vorn" with a small module list.
# The demo is laid out afresh at every start.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-tools.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target btqcfg

demo="$PWD/build/demo"
rm -rf "$demo"
mkdir -p "$demo/btq" "$demo/vorn"
printf '%s\r\n' \
  "/srv/bbs/doors/lagoon/LAGOON.EXE * $demo/vorn/" \
  '`0Lost Lagoon' \
  "/srv/bbs/doors/tower/TOWER.EXE * $demo/vorn/" \
  '`0Clock Tower' >"$demo/vorn/3rdparty.dat"

echo "Demo: the program runs in $demo/btq"
echo "      answer the game directory prompts with $demo/vorn"
cd "$demo/btq"
exec ../../release/btqcfg
