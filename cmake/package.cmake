# The packages, made in the build directory from what the build installs. On Linux, the target
# `deb` makes the Debian package btqcfg_VERSION_ARCH.deb with dpkg's own tools
# (cmake/make_deb.sh), from debian/control and debian/changelog as debhelper makes it from them;
# ARCH is the build's Debian architecture (amd64, i386, arm64, armhf). In the Windows build, the
# target `zip` makes btqcfg-VERSION-win64.zip (x86-64) or btqcfg-VERSION-win32.zip (i686) with
# btqcfg.exe, README.txt, LICENSE.txt and the manual as btqcfg.html (cmake/make_zip.sh).
#
# Two builds of one commit give the same bytes, on whatever machine, file system and folder, at
# whatever time, by whatever user and with whatever umask: see the scripts.

# The time the files in a package carry, unless SOURCE_DATE_EPOCH is set when the package is
# made: that of the commit the sources are at, or outside a checkout that of the latest entry of
# debian/changelog, as dpkg-buildpackage takes it.
set(package_time "")
if(BTQCFG_GIT)
  execute_process(COMMAND ${BTQCFG_GIT} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE package_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT package_time MATCHES "^[0-9]+$")
    set(package_time "")
  endif()
endif()
if(NOT package_time)
  file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${trailer}")
  execute_process(COMMAND date -d "${changelog_date}" +%s
                  OUTPUT_VARIABLE package_time OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(zip_name btqcfg-${BTQCFG_VERSION_FULL}-win64)
  else()
    set(zip_name btqcfg-${BTQCFG_VERSION_FULL}-win32)
  endif()
  find_program(BTQCFG_ZIP zip)
  add_custom_target(zip
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/make_zip.sh ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR}
            ${zip_name} ${CMAKE_STRIP} ${package_time}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    COMMENT "Packing ${zip_name}.zip"
    VERBATIM)
  add_dependencies(zip btqcfg btqcfg_doc)
  return()
endif()

# The architecture the compiler builds for, which in a cross build is not the machine's.
set(debian_architectures x86_64-linux-gnu=amd64 i386-linux-gnu=i386 aarch64-linux-gnu=arm64
    arm-linux-gnueabihf=armhf)
set(debian_architecture "")
foreach(pair ${debian_architectures})
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 triplet)
  if(CMAKE_LIBRARY_ARCHITECTURE STREQUAL triplet)
    list(GET pair 1 debian_architecture)
  endif()
endforeach()

set(BTQCFG_MAINTAINER "" CACHE STRING
    "The Maintainer of the package the target deb makes, instead of the one of debian/control")
# The static libraries of the C++ runtime that the program has in it, whose source packages the
# package names in Built-Using.
set(static_runtime "")
if(BTQCFG_STATIC_RUNTIME)
  set(static_runtime libstdc++.a libgcc.a libgcc_eh.a)
endif()
add_custom_target(deb
  COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/make_deb.sh ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR}
          ${PROJECT_BINARY_DIR} "${debian_architecture}" ${BTQCFG_VERSION_FULL} ${CMAKE_STRIP}
          ${package_time} "${BTQCFG_MAINTAINER}" "${CMAKE_CXX_COMPILER} ${CMAKE_CXX_FLAGS}"
          ${static_runtime}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Packing btqcfg_${BTQCFG_VERSION_FULL}_${debian_architecture}.deb"
  VERBATIM)
add_dependencies(deb btqcfg btqcfg_doc)
