# Installs the build into a fresh prefix and checks what lands there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

foreach(file bin/descfix share/man/man1/descfix.1.gz share/doc/descfix/README.md
             share/doc/descfix/copyright share/doc/descfix/changelog.gz)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

execute_process(COMMAND ${PREFIX}/bin/descfix --version OUTPUT_VARIABLE version
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT version STREQUAL "descfix ${VERSION}\n")
  message(FATAL_ERROR "the installed descfix answers '${version}' (status ${status})")
endif()

execute_process(COMMAND gzip -dc ${PREFIX}/share/man/man1/descfix.1.gz OUTPUT_VARIABLE page
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the manual page does not decompress: ${status}")
endif()
if(NOT page MATCHES "\"descfix ${VERSION}\"")
  message(FATAL_ERROR "the manual page does not carry version ${VERSION}")
endif()
