# Cross build of the Windows console executable with mingw-w64:
#   cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The result is one statically linked btqcfg.exe that needs no DLLs beside it. x86-64 unless
# cmake/mingw-w64-i686.cmake includes this file for 32-bit Windows.
if(NOT BTQCFG_MINGW_TRIPLET)
  set(BTQCFG_MINGW_TRIPLET x86_64-w64-mingw32)
endif()
set(CMAKE_SYSTEM_NAME Windows)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${BTQCFG_MINGW_TRIPLET})

set(CMAKE_C_COMPILER ${BTQCFG_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${BTQCFG_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${BTQCFG_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BTQCFG_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No link time in the PE header, so that two builds of one commit give the same exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
