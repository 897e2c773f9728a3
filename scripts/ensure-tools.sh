#!/usr/bin/env bash
# Installs what building needs when the machine lacks it; with --tests also what the tests need
# (GoogleTest, clang-format for the layout check, tmux, strace, mandoc for the manual page,
# dpkg-dev, debhelper and lintian for the Debian packages, setfacl and setfattr for the access
# lists and extended attributes of the list, the DOS emulator dosbox and the assembler nasm for
# the tests that DOS programs of ours run under it, ansible-core for the example playbook,
# bash-completion for the completion's loading from where it is installed, and clang with
# libFuzzer for the fuzz targets); with --fuzz only the fuzz targets' compiler; with --wine what
# the Windows executable and its zip are built and tested with (mingw-w64, mandoc for the manual
# in the zip, zip, wine, tmux); with --arches what the other architectures are built and tested
# with: the i386 part of the system with the native compiler's 32-bit multilib (g++-12-multilib,
# not the g++-multilib metapackage, which cannot be installed beside the ARM cross compilers),
# Debian's cross compilers for arm64 and armhf with GoogleTest for each, qemu-user to run their
# programs, mingw-w64 for 32-bit Windows and wine's 32-bit half.
set -euo pipefail

want_tests=false
want_fuzz=false
want_wine=false
want_arches=false
for flag in "$@"; do
  case "$flag" in
    --tests) want_tests=true; want_fuzz=true ;;
    --fuzz) want_fuzz=true ;;
    --wine) want_wine=true ;;
    --arches) want_arches=true; want_wine=true ;;
    *) echo "unknown option: $flag" >&2; exit 2 ;;
  esac
done

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
packages=()
command -v cmake >/dev/null || packages+=(cmake)
command -v g++ >/dev/null || packages+=(g++)
command -v make >/dev/null || packages+=(make)
if $want_tests; then
  [ -f /usr/include/gtest/gtest.h ] || packages+=(libgtest-dev)
  command -v clang-format >/dev/null || packages+=(clang-format)
  command -v tmux >/dev/null || packages+=(tmux)
  command -v strace >/dev/null || packages+=(strace)
  command -v mandoc >/dev/null || packages+=(mandoc)
  command -v dpkg-shlibdeps >/dev/null || packages+=(dpkg-dev)
  command -v lintian >/dev/null || packages+=(lintian)
  command -v dh >/dev/null || packages+=(debhelper)
  command -v setfacl >/dev/null || packages+=(acl)
  command -v setfattr >/dev/null || packages+=(attr)
  # A real ext4 on a loop device, for the tests of a list written where it lies.
  command -v mkfs.ext4 >/dev/null || packages+=(e2fsprogs)
  command -v losetup >/dev/null || packages+=(mount)
  command -v dosbox >/dev/null || packages+=(dosbox)
  command -v nasm >/dev/null || packages+=(nasm)
  command -v ansible-playbook >/dev/null || packages+=(ansible-core)
  [ -f /usr/share/bash-completion/bash_completion ] || packages+=(bash-completion)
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
  command -v zip >/dev/null || packages+=(zip)
  command -v wine >/dev/null || packages+=(wine wine64)
  command -v tmux >/dev/null || packages+=(tmux)
fi

if $want_arches; then
  # The packages of another architecture come from the multiarch system.
  for arch in i386 arm64 armhf; do
    dpkg --print-foreign-architectures | grep -qx "$arch" ||
      "${as_root[@]}" dpkg --add-architecture "$arch"
  done
  command -v i686-w64-mingw32-g++ >/dev/null || packages+=(g++-mingw-w64-i686)
  [ -x /usr/lib/wine/wine ] || packages+=(wine32:i386)
  [ -f /usr/lib/gcc/x86_64-linux-gnu/12/32/libstdc++.so ] || packages+=(g++-12-multilib)
  [ -d /usr/include/i386-linux-gnu/asm ] || packages+=(linux-libc-dev:i386)
  [ -f /usr/lib/i386-linux-gnu/libgtest.a ] || packages+=(libgtest-dev:i386)
  command -v aarch64-linux-gnu-g++ >/dev/null || packages+=(g++-aarch64-linux-gnu)
  command -v arm-linux-gnueabihf-g++ >/dev/null || packages+=(g++-arm-linux-gnueabihf)
  [ -f /usr/lib/aarch64-linux-gnu/libgtest.a ] || packages+=(libgtest-dev:arm64)
  [ -f /usr/lib/arm-linux-gnueabihf/libgtest.a ] || packages+=(libgtest-dev:armhf)
  # For the dependencies of the packages, which dpkg-shlibdeps takes from the installed C
  # library of each architecture.
  [ -f /usr/lib/aarch64-linux-gnu/libc.so.6 ] || packages+=(libc6:arm64)
  [ -f /usr/lib/arm-linux-gnueabihf/libc.so.6 ] || packages+=(libc6:armhf)
  command -v qemu-aarch64 >/dev/null && command -v qemu-arm >/dev/null || packages+=(qemu-user)
fi

if [ ${#packages[@]} -gt 0 ]; then
  echo "Installing: ${packages[*]}"
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${packages[@]}"
fi
