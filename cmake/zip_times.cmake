# Run by cpack once the zip's files are staged (CPACK_PRE_BUILD_SCRIPTS): gives them, and their
# folders, the time SOURCE_DATE_EPOCH (cmake/package_time.cmake), as cpack's zip takes the
# members' times from the files themselves.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND find ${CPACK_TEMPORARY_INSTALL_DIRECTORY} -exec
                          touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot set the times of the files in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  endif()
endif()
