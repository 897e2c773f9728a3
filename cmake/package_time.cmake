# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE): sets SOURCE_DATE_EPOCH
# to the time of the commit the sources are at, unless the environment sets it. The Debian
# package takes it for the times of its files and of its parts; for a zip, cmake/zip_times.cmake
# gives it to the staged files. A zip's times are local ones: those of UTC, wherever it is made.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(BTQCFG_GIT git)
  if(BTQCFG_GIT)
    execute_process(COMMAND ${BTQCFG_GIT} log -1 --format=%ct
                    WORKING_DIRECTORY ${CPACK_BTQCFG_SOURCE_DIR}
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE status)
    if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    endif()
  endif()
endif()
set(ENV{TZ} UTC)

