# 32-bit ARM with hardware floating point (Debian's armhf) cross build with
# g++-arm-linux-gnueabihf and libgtest-dev:armhf, its programs and tests run under qemu-arm:
#   cmake -S . -B build/armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(BTQCFG_TRIPLET arm-linux-gnueabihf)
set(BTQCFG_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
