# 32-bit x86 build with the native compiler's multilib (Debian's g++-12-multilib and
# libgtest-dev:i386), whose programs run natively on an x86-64 machine:
#   cmake -S . -B build/i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
# Libraries and packages (GoogleTest) from the i386 part of the multiarch system.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
