# The packages, made by cpack in the build directory. On Linux, cpack -G DEB gives the Debian
# package btqcfg_VERSION_ARCH.deb with the program in /usr/bin, the manual page and the package's
# copyright and changelog; ARCH is the build's Debian architecture (amd64, i386, arm64, armhf).
# In the Windows build, cpack -G ZIP gives btqcfg-VERSION-win64.zip (x86-64) or
# btqcfg-VERSION-win32.zip (i686) with btqcfg.exe, README.txt, LICENSE.txt and the manual as
# btqcfg.html.
set(CPACK_PACKAGE_NAME btqcfg)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME btqcfg-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME btqcfg-${PROJECT_VERSION}-win32)
  endif()
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT
    "btqcfg maintainers <maintainers@users.noreply.c-seed-61b77b8e.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "set up the add-on module Beyond the Quarry for the game VORN")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "btqcfg installs the add-on module Beyond the Quarry into the list of add-on
modules of the bulletin-board game VORN, removes it again, and writes the
module's settings file. It runs as an interactive colour menu on a terminal,
or from scripts with the same commands as arguments.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The architecture the compiler builds for, which in a cross build is not the machine's.
set(debian_architectures x86_64-linux-gnu=amd64 i386-linux-gnu=i386 aarch64-linux-gnu=arm64
    arm-linux-gnueabihf=armhf)
foreach(pair ${debian_architectures})
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 triplet)
  if(CMAKE_LIBRARY_ARCHITECTURE STREQUAL triplet)
    list(GET pair 1 CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  endif()
endforeach()
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Directories as Debian wants them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
