# 64-bit ARM (Debian's arm64) cross build with g++-aarch64-linux-gnu and libgtest-dev:arm64, its
# programs and tests run under qemu-aarch64:
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BTQCFG_TRIPLET aarch64-linux-gnu)
set(BTQCFG_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
