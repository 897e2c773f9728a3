#!/usr/bin/env bash
# Installs what building (and, with --tests, testing) needs when the machine lacks it.
set -euo pipefail

packages=()
command -v cmake >/dev/null || packages+=(cmake)
command -v g++ >/dev/null || packages+=(g++)
command -v make >/dev/null || packages+=(make)
if [ "${1:-}" = --tests ]; then
  [ -f /usr/include/gtest/gtest.h ] || packages+=(libgtest-dev)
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
