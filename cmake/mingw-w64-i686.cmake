# Cross build of the 32-bit Windows console executable with mingw-w64 (g++-mingw-w64-i686):
#   cmake -S . -B build/win32-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(BTQCFG_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
