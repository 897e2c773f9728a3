# What the cross builds with Debian's cross compilers share; included by a toolchain file that
# sets BTQCFG_TRIPLET (the GNU triplet, e.g. aarch64-linux-gnu) and BTQCFG_QEMU (qemu-user's
# program for the processor). The programs run under qemu-user with the cross compiler's
# libraries as their root (-L), as this machine has no binfmt handler for them; the test harness
# starts the program the same way, through the emulator it finds in BTQCFG_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${BTQCFG_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${BTQCFG_TRIPLET}-g++)
# Libraries and packages (GoogleTest) from the multiarch part of the system for that processor.
set(CMAKE_LIBRARY_ARCHITECTURE ${BTQCFG_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

find_program(BTQCFG_QEMU_PROGRAM ${BTQCFG_QEMU})
if(BTQCFG_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BTQCFG_QEMU_PROGRAM} -L /usr/${BTQCFG_TRIPLET})
endif()
