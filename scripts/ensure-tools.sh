#!/usr/bin/env bash
# Installs what building needs when the machine lacks it; with --tests also what the tests need
# (GoogleTest, tmux, strace, mandoc for the manual page, dpkg-dev and lintian for the Debian
# package, setfacl and setfattr for the access lists and extended attributes of the list, the DOS
# emulator dosbox and the assembler nasm for the tests that DOS programs of ours run under it,
# ansible-core for the example playbook, and clang with libFuzzer for the fuzz targets); with --fuzz only the
# fuzz targets' compiler; with --wine what the Windows executable and its zip are built and
# tested with (mingw-w64, mandoc for the manual in the zip, wine, tmux).
set -euo pipefail

want_tests=false
want_fuzz=false
want_wine=false
for flag in "$@"; do
  case "$flag" in
    --tests) want_tests=true; want_fuzz=true ;;
    --fuzz) want_fuzz=true ;;
    --wine) want_wine=true ;;
    *) echo "unknown option: $flag" >&2; exit 2 ;;
  esac
done

packages=()
command -v cmake >/dev/null || packages+=(cmake)
command -v g++ >/dev/null || packages+=(g++)
command -v make >/dev/null || packages+=(make)
if $want_tests; then
  [ -f /usr/include/gtest/gtest.h ] || packages+=(libgtest-dev)
  command -v tmux >/dev/null || packages+=(tmux)
  command -v strace >/dev/null || packages+=(strace)
  command -v mandoc >/dev/null || packages+=(mandoc)
  command -v dpkg-shlibdeps >/dev/null || packages+=(dpkg-dev)
  command -v lintian >/dev/null || packages+=(lintian)
  command -v setfacl >/dev/null || packages+=(acl)
  command -v setfattr >/dev/null || packages+=(attr)
  command -v dosbox >/dev/null || packages+=(dosbox)
  command -v nasm >/dev/null || packages+=(nasm)
  command -v ansible-playbook >/dev/null || packages+=(ansible-core)
fi
if $want_fuzz; then
  if ! command -v clang++ >/dev/null; then
    packages+=(clang libclang-rt-14-dev)
  else
    runtime_dir="$(clang++ -print-resource-dir)/lib/linux"
    [ -f "$runtime_dir/libclang_rt.fuzzer-$(uname -m).a" ] ||
      packages+=("libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev")
  fi
fi
if $want_wine; then
  command -v x86_64-w64-mingw32-g++ >/dev/null || packages+=(g++-mingw-w64-x86-64)
  command -v mandoc >/dev/null || packages+=(mandoc)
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
