#!/usr/bin/env bash
# Installs what building (and, with --tests, testing; with --wine, building the Windows
# executable and testing it under wine) needs when the machine lacks it.
set -euo pipefail

packages=()
command -v cmake >/dev/null || packages+=(cmake)
command -v g++ >/dev/null || packages+=(g++)
command -v make >/dev/null || packages+=(make)
if [ "${1:-}" = --tests ]; then
  [ -f /usr/include/gtest/gtest.h ] || packages+=(libgtest-dev)
  command -v tmux >/dev/null || packages+=(tmux)
fi
if [ "${1:-}" = --wine ]; then
  command -v x86_64-w64-mingw32-g++ >/dev/null || packages+=(g++-mingw-w64-x86-64)
  command -v wine >/dev/null || packages+=(wine wine64)
  command -v tmux >/dev/null || packages+=(tmux)
fi

if [ ${#packages[@]} -gt 0 ]; then
  echo "Installing: ${packages[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${packages[@]}"
fi
