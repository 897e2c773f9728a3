# The packages, made by cpack in the build directory. On Linux, cpack -G DEB gives the Debian
# package btqcfg_VERSION_ARCH.deb with the program in /usr/bin, the manual page and the package's
# copyright and changelog; ARCH is the build's Debian architecture (amd64, i386, arm64, armhf).
# In the Windows build, cpack -G ZIP gives btqcfg-VERSION-win64.zip (x86-64) or
# btqcfg-VERSION-win32.zip (i686) with btqcfg.exe, README.txt, LICENSE.txt and the manual as
# btqcfg.html.
#
# Two builds of one commit give the same bytes, in whatever folder, at whatever time and with
# whatever umask: the files in a package carry the time of the commit (SOURCE_DATE_EPOCH, unless
# the environment sets it; cmake/package_time.cmake), and the directories fixed permissions.
# cpack gives the parts of a Debian package (and the folders it makes on its own) the modes of
# the umask it runs with, so the target `deb` (`zip` in the Windows build) runs it with 022.
set(CPACK_PACKAGE_NAME btqcfg)
set(CPACK_PACKAGE_VERSION ${BTQCFG_VERSION_FULL})
set(CPACK_STRIP_FILES ON)
set(CPACK_BTQCFG_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_time.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME btqcfg-${BTQCFG_VERSION_FULL}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME btqcfg-${BTQCFG_VERSION_FULL}-win32)
  endif()
  # cpack gives a zip's members the times the files have: they are set before it packs.
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/zip_times.cmake)
  include(CPack)
  set(package_target zip)
else()
  set(CPACK_GENERATOR DEB)
  set(package_target deb)
endif()
string(TOUPPER ${package_target} package_generator)
add_custom_target(${package_target}
  COMMAND sh -c "umask 022 && exec \"$0\" -G ${package_generator}" ${CMAKE_CPACK_COMMAND}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Packing with cpack -G ${package_generator}"
  VERBATIM)
add_dependencies(${package_target} btqcfg btqcfg_doc)
if(WIN32)
  return()
endif()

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
include(CPack)
