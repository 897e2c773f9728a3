# The version of the sources, kept in one place: the tags. A release is the commit tagged vX.Y.Z,
# whose debian/changelog has an entry for X.Y.Z; its version is X.Y.Z. N commits after it the
# version is X.Y.Z+N.gHASH (HASH the commit's first seven hex digits): it sorts after X.Y.Z and
# before the next release, and holds no hyphen, as the version of a native Debian package must
# not. Where git's history is not at hand:
# - in a tarball made by git archive, git's description of the commit in
#   cmake/archived_version.txt gives the same version;
# - in a clone without the tag (a shallow one), X.Y.Z+gHASH, X.Y.Z from the latest entry of
#   debian/changelog;
# - in a tree without either, X.Y.Z from the latest entry of debian/changelog alone.
# BTQCFG_VERSION set from outside wins (a distribution's own version of the package).
#
# Included before project(): sets BTQCFG_VERSION_FULL (the whole version) and
# BTQCFG_VERSION_NUMBERS (its X.Y.Z, which project() takes). `cmake -P cmake/version.cmake`
# prints the version.
get_filename_component(btqcfg_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

file(STRINGS "${btqcfg_source_dir}/debian/changelog" btqcfg_changelog_head LIMIT_COUNT 1)
if(NOT btqcfg_changelog_head MATCHES "^btqcfg \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\)")
  message(FATAL_ERROR "debian/changelog does not begin with an entry 'btqcfg (X.Y.Z)'")
endif()
set(btqcfg_changelog_version ${CMAKE_MATCH_1})

# The version from git's description of a commit: "HASH vX.Y.Z-N-gSHORT", "HASH vX.Y.Z" (at the
# tag itself) or "HASH" (no tag in its history).
function(btqcfg_version_from_description description result)
  if(description MATCHES "^([0-9a-f]+) v([0-9]+\\.[0-9]+\\.[0-9]+)-([0-9]+)-g[0-9a-f]+$")
    if(CMAKE_MATCH_3 EQUAL 0)
      set(version ${CMAKE_MATCH_2})
    else()
      string(SUBSTRING ${CMAKE_MATCH_1} 0 7 short)
      set(version ${CMAKE_MATCH_2}+${CMAKE_MATCH_3}.g${short})
    endif()
  elseif(description MATCHES "^([0-9a-f]+) v([0-9]+\\.[0-9]+\\.[0-9]+)$")
    set(version ${CMAKE_MATCH_2})
  elseif(description MATCHES "^([0-9a-f]+)$")
    string(SUBSTRING ${CMAKE_MATCH_1} 0 7 short)
    set(version ${btqcfg_changelog_version}+g${short})
  else()
    set(version "")
  endif()
  set(${result} "${version}" PARENT_SCOPE)
endfunction()

set(btqcfg_found_version "")
find_program(BTQCFG_GIT git)
mark_as_advanced(BTQCFG_GIT)
if(BTQCFG_GIT)
  # Only the sources' own repository: a tarball unpacked inside another one is no checkout.
  execute_process(COMMAND ${BTQCFG_GIT} -C ${btqcfg_source_dir} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE status)
  if(status EQUAL 0)
    get_filename_component(top "${top}" REALPATH)
    get_filename_component(here "${btqcfg_source_dir}" REALPATH)
  endif()
  if(status EQUAL 0 AND top STREQUAL here)
    execute_process(COMMAND ${BTQCFG_GIT} -C ${btqcfg_source_dir} rev-parse HEAD
                    OUTPUT_VARIABLE hash OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${BTQCFG_GIT} -C ${btqcfg_source_dir} describe --match v[0-9]*
                            --abbrev=7 --long
                    OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      set(described "")
    endif()
    string(STRIP "${hash} ${described}" description)
    btqcfg_version_from_description("${description}" btqcfg_found_version)
    # Configured again after a commit or a checkout, which git notes in HEAD's log.
    execute_process(COMMAND ${BTQCFG_GIT} -C ${btqcfg_source_dir} rev-parse --path-format=absolute
                            --git-path logs/HEAD
                    OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(EXISTS "${head_log}" AND NOT CMAKE_SCRIPT_MODE_FILE)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${head_log})
    endif()
  endif()
endif()
if(NOT btqcfg_found_version)
  # git archive writes the description in place of the format.
  file(STRINGS "${btqcfg_source_dir}/cmake/archived_version.txt" archived LIMIT_COUNT 1)
  string(STRIP "${archived}" archived)
  if(NOT archived MATCHES "Format:")
    btqcfg_version_from_description("${archived}" btqcfg_found_version)
  endif()
endif()
if(NOT btqcfg_found_version)
  set(btqcfg_found_version ${btqcfg_changelog_version})
endif()

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(BTQCFG_VERSION "" CACHE STRING
      "The version to build instead of the one the tags give (a distribution's own)")
endif()
if(BTQCFG_VERSION)
  set(BTQCFG_VERSION_FULL ${BTQCFG_VERSION})
else()
  set(BTQCFG_VERSION_FULL ${btqcfg_found_version})
endif()
if(NOT BTQCFG_VERSION_FULL MATCHES "^([0-9]+\\.[0-9]+\\.[0-9]+)")
  message(FATAL_ERROR "the version '${BTQCFG_VERSION_FULL}' does not begin with X.Y.Z")
endif()
set(BTQCFG_VERSION_NUMBERS ${CMAKE_MATCH_1})

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${BTQCFG_VERSION_FULL})
else()
  # For the scripts that look into a build (the package checks).
  set(BTQCFG_BUILT_VERSION ${BTQCFG_VERSION_FULL} CACHE INTERNAL "The version of this build")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${btqcfg_source_dir}/debian/changelog ${btqcfg_source_dir}/cmake/archived_version.txt)
endif()
